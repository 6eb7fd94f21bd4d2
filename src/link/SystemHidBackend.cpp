/*
 * Forwards the HidBackend calls to hidapi and hands the results back as they come, except that a
 * missing error text becomes an empty one. A list from enumerate is given back through
 * freeEnumeration, a handle from open or openPath through close.
 */
#include "SystemHidBackend.h"

#include <hidapi/hidapi.h>

int SystemHidBackend::init()
{
    return hid_init();
}

hid_device_info* SystemHidBackend::enumerate (juce::uint16 vendorId, juce::uint16 productId)
{
    return hid_enumerate (vendorId, productId);
}

void SystemHidBackend::freeEnumeration (hid_device_info* list)
{
    hid_free_enumeration (list);
}

hid_device_* SystemHidBackend::open (juce::uint16 vendorId, juce::uint16 productId, const wchar_t* serial)
{
    return hid_open (vendorId, productId, serial);
}

hid_device_* SystemHidBackend::openPath (const char* path)
{
    return hid_open_path (path);
}

void SystemHidBackend::close (hid_device_* device)
{
    hid_close (device);
}

int SystemHidBackend::write (hid_device_* device, const unsigned char* data, size_t length)
{
    return hid_write (device, data, length);
}

int SystemHidBackend::readTimeout (hid_device_* device, unsigned char* data, size_t length, int milliseconds)
{
    // Returns the bytes read, 0 when the time runs out first, -1 on failure.
    return hid_read_timeout (device, data, length, milliseconds);
}

const wchar_t* SystemHidBackend::error (hid_device_* device)
{
    const auto* text = hid_error (device);
    return text != nullptr ? text : L"";
}
