/*
 * Declares a HidBackend that forwards to a VirtualHidBus, so code written against the interface
 * runs unchanged on simulated units.
 */
#pragma once

#include "HidBackend.h"
#include "VirtualHidBus.h"

//==============================================================================
/** The HID library's calls answered by a bus of simulated units, for the demo. */
class DemoHidBackend final : public HidBackend
{
public:
    explicit DemoHidBackend (VirtualHidBus& busToUse);

    int init() override;
    hid_device_info* enumerate (juce::uint16 vendorId, juce::uint16 productId) override;
    void freeEnumeration (hid_device_info* list) override;
    hid_device_* open (juce::uint16 vendorId, juce::uint16 productId, const wchar_t* serial) override;
    hid_device_* openPath (const char* path) override;
    void close (hid_device_* device) override;
    int write (hid_device_* device, const unsigned char* data, size_t length) override;
    int readTimeout (hid_device_* device, unsigned char* data, size_t length, int milliseconds) override;
    const wchar_t* error (hid_device_* device) override;

private:
    // Held by reference and not owned: the bus must outlive this backend, and others holding the
    // same bus act on the same units.
    VirtualHidBus& bus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DemoHidBackend)
};
