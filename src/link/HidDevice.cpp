#include "HidDevice.h"
#include "ProcessWideLock.h"
#include "SystemHidBackend.h"

#include <hidapi/hidapi.h>

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <unistd.h>
#endif

// Windows' HID library has no node beside its handle to write to, so writes
// get a handle of their own there. A test turns this on elsewhere.
#ifndef TQ9_HID_WRITE_HANDLE
 #if JUCE_WINDOWS
  #define TQ9_HID_WRITE_HANDLE 1
 #else
  #define TQ9_HID_WRITE_HANDLE 0
 #endif
#endif

namespace
{
    juce::String fromWide (const wchar_t* text)
    {
        return text != nullptr ? juce::String (text) : juce::String();
    }

    std::atomic<HidBackend*> chosenBackend { nullptr };
}

HidDevice::HidDevice (juce::uint16 vendorIdToUse)
    : vendorId (vendorIdToUse)
{
}

HidDevice::~HidDevice()
{
    closeDevice();
}

ProcessWideLock& HidDevice::libraryLock()
{
    static ProcessWideLock lock { "hidapi" };
    return lock;
}

HidBackend& HidDevice::backend()
{
    static SystemHidBackend systemLibrary;
    auto* chosen = chosenBackend.load();
    return chosen != nullptr ? *chosen : systemLibrary;
}

void HidDevice::useBackend (HidBackend& backendToUse)
{
    chosenBackend = &backendToUse;
}

void HidDevice::initialiseLibrary()
{
    const ProcessWideLock::ScopedLockType ll (libraryLock());
    backend().init();
}

//==============================================================================
std::vector<DeviceInfo> HidDevice::enumerate() const
{
    std::vector<DeviceInfo> result;
    const ProcessWideLock::ScopedLockType ll (libraryLock());
    auto* list = backend().enumerate (vendorId, 0);

    for (auto* entry = list; entry != nullptr; entry = entry->next)
        result.push_back ({ fromWide (entry->manufacturer_string),
                            fromWide (entry->product_string),
                            fromWide (entry->serial_number),
                            entry->vendor_id,
                            entry->product_id,
                            juce::String::fromUTF8 (entry->path != nullptr ? entry->path : "") });

    backend().freeEnumeration (list);
    return result;
}

juce::String HidDevice::nameForSerial (const juce::String& serial) const
{
    return productName + " " + serial;
}

//==============================================================================
bool HidDevice::openDevice (const DeviceInfo& unit)
{
    const juce::ScopedLock sl (deviceLock);
    jassert (handle == nullptr);
    openLackedPermission = false;

    if (! claim.claim (unit.serial, unit.path))
    {
        openError = inUseText;
        return false;
    }

    {
        const ProcessWideLock::ScopedLockType ll (libraryLock());
        handle = backend().open (unit.vendorId, unit.productId, unit.serial.toWideCharPointer());
        openError = handle != nullptr ? juce::String() : fromWide (backend().error (nullptr));

       #if TQ9_HID_WRITE_HANDLE
        // The system opens a unit shared, so a second open of its path works
        // wherever the first did.
        if (handle != nullptr)
            writeHandle = backend().openPath (unit.path.toRawUTF8());

        if (handle != nullptr && writeHandle == nullptr)
        {
            openError = fromWide (backend().error (nullptr));
            backend().close (handle);
            handle = nullptr;
        }
       #endif
    }

   #if JUCE_LINUX || JUCE_BSD
    // The usual reason on Linux: the unit's node belongs to root until a udev
    // rule gives it to the user at the screen.
    openLackedPermission = handle == nullptr && unit.path.startsWith ("/dev/")
                           && ::access (unit.path.toRawUTF8(), R_OK | W_OK) != 0 && errno == EACCES;

    if (openLackedPermission)
        openError = permissionText (unit.path);
   #endif

    if (handle == nullptr && openError.isEmpty())
        openError = "the system refused to open it";

    if (handle == nullptr)
        claim.release();
    else
        openSerial = unit.serial;

    return handle != nullptr;
}

juce::String HidDevice::permissionText (const juce::String& path)
{
    return "No permission for " + path + ": install the package's udev rule, then replug the unit"
           + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 ")) + "see man vostrel-tq9-control";
}

bool HidDevice::lacksPermission() const
{
    const juce::ScopedLock sl (deviceLock);
    return openLackedPermission;
}

juce::String HidDevice::getOpenError() const
{
    const juce::ScopedLock sl (deviceLock);
    return openError;
}

void HidDevice::closeDevice()
{
    const juce::ScopedLock sl (deviceLock);

    if (handle != nullptr)
    {
        const ProcessWideLock::ScopedLockType ll (libraryLock());

        if (writeHandle != nullptr)
            backend().close (writeHandle);

        backend().close (handle);
        handle = nullptr;
        writeHandle = nullptr;
    }

    claim.release();

    const juce::ScopedLock vl (versionLock);
    version = {};
}

bool HidDevice::isOpen() const
{
    const juce::ScopedLock sl (deviceLock);
    return handle != nullptr;
}

juce::String HidDevice::getSerialNumber() const
{
    const juce::ScopedLock sl (deviceLock);
    return handle != nullptr ? openSerial : juce::String();
}

//==============================================================================
HidDevice::ReadResult HidDevice::readReport (Report& buffer, int timeoutMs)
{
    buffer.fill (0);
    hid_device_* source = nullptr;

    {
        const juce::ScopedLock sl (deviceLock);
        source = handle;
    }

    if (source == nullptr)
        return { ReadOutcome::failed, 0 };

    // Outside the lock: a read may wait long, and the unit is not closed
    // while it does.
    auto count = backend().readTimeout (source, buffer.data(), buffer.size(), timeoutMs);

    if (count == 0)
        return { ReadOutcome::nothing, 0 };

    if (count < 0)
        return { ReadOutcome::failed, count };

    count = juce::jmin (count, reportSize);

    if (buffer[0] == answerReportId)
    {
        std::memmove (buffer.data(), buffer.data() + 1, (size_t) payloadSize);
        buffer.back() = 0;
        return { ReadOutcome::answer, count };
    }

    // A control change needs its ID, control and value; anything shorter is noise.
    if (count < 3)
        return { ReadOutcome::nothing, count };

    buffer[0] = buffer[1];
    buffer[1] = buffer[2];
    return { ReadOutcome::controlChange, 2 };
}

void HidDevice::writeReport (juce::uint8 control, juce::uint8 value)
{
    hid_device_* target = nullptr;
    int node = -1;

    {
        const juce::ScopedLock sl (deviceLock);
        target = writeHandle != nullptr ? writeHandle : handle;
        node = claim.getNodeDescriptor();
    }

    // Only the control thread closes the unit, so the handle stays valid
    // outside the lock, and a long read never holds up a write.
    if (target == nullptr)
        return;

    const std::array<juce::uint8, 3> report { outputReportId, control, value };

   #if JUCE_LINUX || JUCE_BSD
    // A hidraw node takes an output report as the HID library would write it.
    if (node >= 0)
    {
        (void) ! ::write (node, report.data(), report.size());
        return;
    }
   #else
    juce::ignoreUnused (node);
   #endif

    // Windows' second handle, or the virtual unit's only one, which bears a
    // read and a write at once.
    const ProcessWideLock::ScopedLockType ll (libraryLock());
    backend().write (target, report.data(), report.size());
}

void HidDevice::setFirmwareVersion (FirmwareVersion received)
{
    const juce::ScopedLock sl (versionLock);
    version = received;
}

FirmwareVersion HidDevice::getFirmwareVersion() const
{
    const juce::ScopedLock sl (versionLock);
    return version;
}
