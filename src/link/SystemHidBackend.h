/*
 * Declares the HidBackend that reaches real units through hidapi. It keeps no state of its own, so
 * whoever calls it holds the handles and lists and must give them back.
 */
#pragma once

#include "HidBackend.h"

//==============================================================================
/** The system's HID library, which talks to the units plugged in. */
class SystemHidBackend final : public HidBackend
{
public:
    SystemHidBackend() = default;

    int init() override;
    hid_device_info* enumerate (juce::uint16 vendorId, juce::uint16 productId) override;
    void freeEnumeration (hid_device_info* list) override;
    hid_device_* open (juce::uint16 vendorId, juce::uint16 productId, const wchar_t* serial) override;
    hid_device_* openPath (const char* path) override;
    void close (hid_device_* device) override;
    int write (hid_device_* device, const unsigned char* data, size_t length) override;
    int readTimeout (hid_device_* device, unsigned char* data, size_t length, int milliseconds) override;
    // Not null even when the library has no text. The text belongs to the library: copy it to keep
    // it.
    const wchar_t* error (hid_device_* device) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SystemHidBackend)
};
