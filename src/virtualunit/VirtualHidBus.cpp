/*
 * Plays the part of the HID library for units that exist only in memory: they are listed, opened,
 * written to and read through the same kinds of call. One mutex guards the units, the open handles
 * and the lists handed out, and the condition variable wakes blocked reads and waits after a
 * change. A handle holds no pointer to its unit, only a serial and a generation, which liveUnit
 * checks at each use. Thus a unit may be unplugged, replugged or removed while handles to it are
 * still open.
 */
#include "VirtualHidBus.h"

#include <algorithm>
#include <cstring>

namespace
{
    // Widens each char by itself without decoding, which suits ASCII text.
    std::wstring widen (const std::string& text)
    {
        return { text.begin(), text.end() };
    }

    // Not an absolute path, so that claiming the unit opens no node for it.
    const std::string pathPrefix = "virtual:";
}

VirtualHidBus& VirtualHidBus::instance()
{
    static VirtualHidBus bus;
    return bus;
}

//==============================================================================
void VirtualHidBus::reset()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Open handles stay in their list but are dead, as their unit is gone. lastGeneration is
        // not set back, so they stay dead even if a unit with the same serial is added again.
        units.clear();
        enumerationFails = false;
    }

    changed.notify_all();
}

void VirtualHidBus::addUnit (const std::string& serial, std::uint16_t vendorId, std::uint16_t productId)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (findUnit (serial) != nullptr)
            return;

        units.push_back (std::make_unique<VirtualUnit> (serial, vendorId, productId));
        units.back()->generation = ++lastGeneration;
    }

    changed.notify_all();
}

// A replugged unit gets a new generation, so handles from before stay dead as on a real bus: one
// opened at generation 4 no longer matches once the unit has 5. Plugging a unit that is already
// plugged changes nothing, and its handles go on working.
bool VirtualHidBus::plug (const std::string& serial)
{
    return withUnit (serial, [this] (VirtualUnit& unit)
    {
        if (! unit.plugged)
        {
            unit.plugged = true;
            unit.generation = ++lastGeneration;
        }
    });
}

bool VirtualHidBus::unplug (const std::string& serial)
{
    return withUnit (serial, [] (VirtualUnit& unit) { unit.plugged = false; });
}

// Calls fn with the lock held, so fn must not call back into the bus or keep the reference.
// Waiters are woken after the lock is released, whether or not fn changed anything; they check
// their own conditions again.
bool VirtualHidBus::withUnit (const std::string& serial, const std::function<void (VirtualUnit&)>& fn)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        auto* unit = findUnit (serial);

        if (unit == nullptr)
            return false;

        fn (*unit);
    }

    changed.notify_all();
    return true;
}

std::vector<std::string> VirtualHidBus::getSerials() const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<std::string> serials;

    for (auto& unit : units)
        serials.push_back (unit->serial);

    return serials;
}

void VirtualHidBus::setEnumerationFails (bool shouldFail)
{
    const std::lock_guard<std::mutex> guard (lock);
    enumerationFails = shouldFail;
}

//==============================================================================
VirtualHidBus::Record VirtualHidBus::getRecord (const std::string& serial) const
{
    const std::lock_guard<std::mutex> guard (lock);
    auto* unit = findUnit (serial);
    // Returns a copy, which the caller can read without the lock; an unknown serial gives an empty
    // record.
    return unit != nullptr ? unit->record : Record();
}

void VirtualHidBus::clearRecord (const std::string& serial)
{
    withUnit (serial, [] (VirtualUnit& unit) { unit.record.clear(); });
}

bool VirtualHidBus::waitForRecord (const std::string& serial, std::size_t count, Milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, timeout, [&]
    {
        auto* unit = findUnit (serial);
        return unit != nullptr && unit->record.size() >= count;
    });
}

bool VirtualHidBus::waitForInputTaken (const std::string& serial, Milliseconds timeout) const
{
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, timeout, [&]
    {
        auto* unit = findUnit (serial);
        // A unit that does not exist has nothing left to take, so the wait ends with true.
        return unit == nullptr || ! unit->hasInputReport();
    });
}

int VirtualHidBus::getNumOpenHandles() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) handles.size();
}

//==============================================================================
hid_device_info* VirtualHidBus::enumerate (unsigned short vendorId, unsigned short productId)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (enumerationFails)
        return nullptr;

    auto enumeration = std::make_unique<Enumeration>();

    for (auto& unit : units)
    {
        // A vendor or product of 0 matches any.
        if (! unit->plugged || (vendorId != 0 && unit->vendorId != vendorId) || (productId != 0 && unit->productId != productId))
            continue;

        auto text = [&enumeration] (const std::string& s) { return enumeration->texts.emplace_back (widen (s)).data(); };

        hid_device_info info {};
        // The entries keep raw pointers into paths and texts, so those containers must not move
        // their strings as they grow.
        info.path = enumeration->paths.emplace_back (pathPrefix + unit->serial).data();
        info.vendor_id = unit->vendorId;
        info.product_id = unit->productId;
        info.serial_number = text (unit->serial);
        info.manufacturer_string = text (unit->manufacturer);
        info.product_string = text (unit->product);
        info.interface_number = 0;
        enumeration->entries.push_back (info);
    }

    if (enumeration->entries.empty())
        return nullptr;

    // Linked only once the list is complete, because adding an entry may move the earlier ones.
    // The last next stays null.
    for (std::size_t i = 0; i + 1 < enumeration->entries.size(); ++i)
        enumeration->entries[i].next = &enumeration->entries[i + 1];

    auto* head = enumeration->entries.data();
    // The list lives here until freeEnumeration gets the same head pointer back.
    enumerations.emplace (head, std::move (enumeration));
    return head;
}

void VirtualHidBus::freeEnumeration (hid_device_info* list)
{
    const std::lock_guard<std::mutex> guard (lock);
    enumerations.erase (list);
}

// Takes the first plugged unit that matches. Here only the product may be 0 for any, the vendor
// must be equal, and a null serial accepts any. A match whose openFails is set ends the search; no
// other unit is tried.
hid_device_* VirtualHidBus::open (unsigned short vendorId, unsigned short productId, const wchar_t* serial)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto& unit : units)
    {
        if (! unit->plugged || unit->vendorId != vendorId || (productId != 0 && unit->productId != productId))
            continue;

        if (serial != nullptr && widen (unit->serial) != serial)
            continue;

        if (unit->faults.openFails)
            return nullptr;

        handles.push_back (std::make_unique<hid_device_> (hid_device_ { unit->serial, unit->generation }));
        return handles.back().get();
    }

    return nullptr;
}

hid_device_* VirtualHidBus::openPath (const char* path)
{
    const std::string prefix (pathPrefix);

    if (path == nullptr || std::strncmp (path, prefix.c_str(), prefix.size()) != 0)
        return nullptr;

    // What follows the prefix is the serial: "virtual:AB12" opens the unit AB12.
    const auto serial = widen (path + prefix.size());
    const std::lock_guard<std::mutex> guard (lock);

    for (auto& unit : units)
    {
        if (! unit->plugged || widen (unit->serial) != serial)
            continue;

        if (unit->faults.openFails)
            return nullptr;

        handles.push_back (std::make_unique<hid_device_> (hid_device_ { unit->serial, unit->generation }));
        return handles.back().get();
    }

    return nullptr;
}

void VirtualHidBus::close (hid_device_* handle)
{
    const std::lock_guard<std::mutex> guard (lock);
    handles.erase (std::remove_if (handles.begin(), handles.end(), [handle] (auto& h) { return h.get() == handle; }),
                   handles.end());
}

int VirtualHidBus::write (hid_device_* handle, const unsigned char* data, std::size_t length)
{
    int result = -1;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (auto* unit = liveUnit (handle); unit != nullptr && data != nullptr && unit->receive (data, length))
            result = (int) length;
    }

    changed.notify_all();
    return result;
}

// Returns the number of bytes copied, 0 when the time is up, or -1 on failure. A negative timeout
// waits without limit and 0 does not wait at all. The deadline is fixed once, so wake-ups for
// other changes do not extend it: with 100 ms, a wake at 60 leaves 40.
int VirtualHidBus::read (hid_device_* handle, unsigned char* data, std::size_t length, int timeoutMs)
{
    std::unique_lock<std::mutex> guard (lock);
    const auto deadline = VirtualUnit::Clock::now() + Milliseconds (timeoutMs);

    for (;;)
    {
        // Looked up again on every pass: waiting releases the lock, and the unit may have been
        // unplugged or destroyed meanwhile.
        auto* unit = liveUnit (handle);

        if (unit == nullptr || unit->faults.readsFail)
            return -1;

        VirtualUnit::InputReport report;

        if (unit->takeInputReport (report))
        {
            // A report without bytes never arrives on a real bus.
            if (report.empty())
                continue;

            // A report longer than the buffer is cut, and the rest is dropped with the local copy.
            const auto count = std::min (length, report.size());
            std::memcpy (data, report.data(), count);
            guard.unlock();
            changed.notify_all();
            return (int) count;
        }

        // Checked after the queue, so that a timeout of 0 still gets a report that is already
        // there.
        if (timeoutMs == 0 || (timeoutMs > 0 && VirtualUnit::Clock::now() >= deadline))
            return 0;

        if (unit->faults.vanishWhileReading)
        {
            unit->plugged = false;
            guard.unlock();
            changed.notify_all();
            return -1;
        }

        if (timeoutMs < 0)
            changed.wait (guard);
        else
            changed.wait_until (guard, deadline);
    }
}

int VirtualHidBus::getSerialNumber (hid_device_* handle, wchar_t* text, std::size_t maxLength)
{
    const std::lock_guard<std::mutex> guard (lock);
    auto* unit = liveUnit (handle);

    if (unit == nullptr || text == nullptr || maxLength == 0)
        return -1;

    const auto serial = widen (unit->serial);
    // maxLength counts the closing zero: with 5, "ABCDEF" becomes "ABCD".
    const auto count = std::min (serial.size(), maxLength - 1);
    std::copy_n (serial.begin(), count, text);
    text[count] = 0;
    return 0;
}

//==============================================================================
VirtualUnit* VirtualHidBus::findUnit (const std::string& serial) const
{
    // The caller must hold the lock, and may use the pointer only while it does. Unplugged units
    // are found too.
    for (auto& unit : units)
        if (unit->serial == serial)
            return unit.get();

    return nullptr;
}

// Gives null for a handle whose unit is gone, unplugged or replugged since it was opened. The
// handle must not have been closed, as it is read here.
VirtualUnit* VirtualHidBus::liveUnit (const hid_device_* handle) const
{
    if (handle == nullptr)
        return nullptr;

    auto* unit = findUnit (handle->serial);
    return unit != nullptr && unit->plugged && unit->generation == handle->generation ? unit : nullptr;
}
