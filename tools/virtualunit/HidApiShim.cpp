// The hidapi functions the link calls, answered by the virtual bus.
#include "VirtualHidBus.h"

// Defined only by the preloaded library: sets the units up on the first call,
// so that only a process that really uses hidapi gets them.
extern "C" __attribute__ ((weak)) void tq9VirtualUnitFirstUse();

namespace
{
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
        bus();
        return 0;
    }

    int HID_API_EXPORT HID_API_CALL hid_exit (void)
    {
        return 0;
    }

    struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate (unsigned short vendorId, unsigned short productId)
    {
        return bus().enumerate (vendorId, productId);
    }

    void HID_API_EXPORT HID_API_CALL hid_free_enumeration (struct hid_device_info* list)
    {
        bus().freeEnumeration (list);
    }

    HID_API_EXPORT hid_device* HID_API_CALL hid_open (unsigned short vendorId, unsigned short productId, const wchar_t* serial)
    {
        return bus().open (vendorId, productId, serial);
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

    HID_API_EXPORT const wchar_t* HID_API_CALL hid_error (hid_device*)
    {
        return L"virtual unit";
    }
}
