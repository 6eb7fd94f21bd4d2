// The hidapi functions the link calls, answered by the virtual bus.
#include "VirtualHidBus.h"

extern "C"
{
    int HID_API_EXPORT HID_API_CALL hid_init (void)
    {
        return 0;
    }

    int HID_API_EXPORT HID_API_CALL hid_exit (void)
    {
        return 0;
    }

    struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate (unsigned short vendorId, unsigned short productId)
    {
        return VirtualHidBus::instance().enumerate (vendorId, productId);
    }

    void HID_API_EXPORT HID_API_CALL hid_free_enumeration (struct hid_device_info* list)
    {
        VirtualHidBus::instance().freeEnumeration (list);
    }

    HID_API_EXPORT hid_device* HID_API_CALL hid_open (unsigned short vendorId, unsigned short productId, const wchar_t* serial)
    {
        return VirtualHidBus::instance().open (vendorId, productId, serial);
    }

    void HID_API_EXPORT HID_API_CALL hid_close (hid_device* device)
    {
        VirtualHidBus::instance().close (device);
    }

    int HID_API_EXPORT HID_API_CALL hid_write (hid_device* device, const unsigned char* data, size_t length)
    {
        return VirtualHidBus::instance().write (device, data, length);
    }

    int HID_API_EXPORT HID_API_CALL hid_read_timeout (hid_device* device, unsigned char* data, size_t length, int milliseconds)
    {
        return VirtualHidBus::instance().read (device, data, length, milliseconds);
    }

    int HID_API_EXPORT HID_API_CALL hid_read (hid_device* device, unsigned char* data, size_t length)
    {
        return VirtualHidBus::instance().read (device, data, length, -1);
    }

    int HID_API_EXPORT_CALL hid_get_serial_number_string (hid_device* device, wchar_t* text, size_t maxLength)
    {
        return VirtualHidBus::instance().getSerialNumber (device, text, maxLength);
    }

    HID_API_EXPORT const wchar_t* HID_API_CALL hid_error (hid_device*)
    {
        return L"virtual unit";
    }
}
