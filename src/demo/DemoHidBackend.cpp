/*
 * Passes each HID call on to the virtual bus, which keeps the devices and does the work. Nothing
 * is stored here but the reference to the bus, so results, device handles and enumeration lists
 * are the bus's own, and a list has to come back through freeEnumeration.
 */
#include "DemoHidBackend.h"

DemoHidBackend::DemoHidBackend (VirtualHidBus& busToUse)
    : bus (busToUse)
{
}

int DemoHidBackend::init()
{
    // Zero is success in the HID library's convention; there is no library to start.
    return 0;
}

hid_device_info* DemoHidBackend::enumerate (juce::uint16 vendorId, juce::uint16 productId)
{
    return bus.enumerate (vendorId, productId);
}

void DemoHidBackend::freeEnumeration (hid_device_info* list)
{
    bus.freeEnumeration (list);
}

hid_device_* DemoHidBackend::open (juce::uint16 vendorId, juce::uint16 productId, const wchar_t* serial)
{
    return bus.open (vendorId, productId, serial);
}

hid_device_* DemoHidBackend::openPath (const char* path)
{
    return bus.openPath (path);
}

void DemoHidBackend::close (hid_device_* device)
{
    bus.close (device);
}

int DemoHidBackend::write (hid_device_* device, const unsigned char* data, size_t length)
{
    return bus.write (device, data, length);
}

int DemoHidBackend::readTimeout (hid_device_* device, unsigned char* data, size_t length, int milliseconds)
{
    return bus.read (device, data, length, milliseconds);
}

const wchar_t* DemoHidBackend::error (hid_device_* device)
{
    // An open fails only when tq9-unit pulled the unit out or made it refuse.
    return device == nullptr ? L"the demo unit is unplugged or refuses to open" : L"demo unit";
}
