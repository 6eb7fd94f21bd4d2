// The hidapi functions the link calls, answered by the virtual bus.
#include "VirtualHidBus.h"

#include <cstdlib>
#include <cwchar>

// Defined only by the preloaded library: sets the units up on the first call,
// so that only a process that really uses hidapi gets them.
extern "C" __attribute__ ((weak)) void tq9VirtualUnitFirstUse();

namespace
{
    // The real library keeps the text of its last error in one process-wide
    // string that init, enumerate and open replace without a lock of their
    // own. Kept the same way here, outside the bus's lock, so that a program
    // that calls them from two threads at once shows up under the thread
    // sanitizer (and may free the string twice, as the real library would).
    wchar_t* lastGlobalError = nullptr;

    void registerGlobalError (const wchar_t* text)
    {
        std::free (lastGlobalError);
        lastGlobalError = text != nullptr ? wcsdup (text) : nullptr;
    }

    VirtualHidBus& bus()
    {
        if (tq9VirtualUnitFirstUse != nullptr)
            tq9VirtualUnitFirstUse();

        return VirtualHidBus::instance();
    }
}

extern "C"
{
    int HID_API_EXPORT HID_API_CALL hid_init (void)
    {
        registerGlobalError (nullptr);
        bus();
        return 0;
    }

    int HID_API_EXPORT HID_API_CALL hid_exit (void)
    {
        registerGlobalError (nullptr);
        return 0;
    }

    struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate (unsigned short vendorId, unsigned short productId)
    {
        auto* list = bus().enumerate (vendorId, productId);
        registerGlobalError (list == nullptr ? L"No HID devices found in the system." : nullptr);
        return list;
    }

    void HID_API_EXPORT HID_API_CALL hid_free_enumeration (struct hid_device_info* list)
    {
        bus().freeEnumeration (list);
    }

    HID_API_EXPORT hid_device* HID_API_CALL hid_open (unsigned short vendorId, unsigned short productId, const wchar_t* serial)
    {
        auto* handle = bus().open (vendorId, productId, serial);
        registerGlobalError (handle == nullptr ? L"Device with requested VID/PID/(SerialNumber) not found" : nullptr);
        return handle;
    }

    HID_API_EXPORT hid_device* HID_API_CALL hid_open_path (const char* path)
    {
        auto* handle = bus().openPath (path);
        registerGlobalError (handle == nullptr ? L"Device with requested path not found" : nullptr);
        return handle;
    }

    void HID_API_EXPORT HID_API_CALL hid_close (hid_device* device)
    {
        bus().close (device);
    }

    int HID_API_EXPORT HID_API_CALL hid_write (hid_device* device, const unsigned char* data, size_t length)
    {
        return bus().write (device, data, length);
    }

    int HID_API_EXPORT HID_API_CALL hid_read_timeout (hid_device* device, unsigned char* data, size_t length, int milliseconds)
    {
        return bus().read (device, data, length, milliseconds);
    }

    int HID_API_EXPORT HID_API_CALL hid_read (hid_device* device, unsigned char* data, size_t length)
    {
        return bus().read (device, data, length, -1);
    }

    int HID_API_EXPORT_CALL hid_get_serial_number_string (hid_device* device, wchar_t* text, size_t maxLength)
    {
        return bus().getSerialNumber (device, text, maxLength);
    }

    HID_API_EXPORT const wchar_t* HID_API_CALL hid_error (hid_device* device)
    {
        if (device == nullptr)
            return lastGlobalError != nullptr ? lastGlobalError : L"Success";

        return L"virtual unit";
    }
}
