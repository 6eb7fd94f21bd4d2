#pragma once

#include <juce_core/juce_core.h>

struct hid_device_;
struct hid_device_info;

//==============================================================================
/**
    The HID library calls HidDevice makes, with the library's own meanings:
    the system's hidapi (SystemHidBackend) or the program's simulated unit
    for its demo. One is chosen before the first HidDevice exists and stays
    for the life of the process.

    HidDevice keeps the library's rules for every backend: every call but a
    read is made under its process-wide lock, and a unit is read by one thread.
*/
class HidBackend
{
public:
    virtual ~HidBackend() = default;

    virtual int init() = 0;
    /** A list to give back to freeEnumeration; nullptr when there is nothing or enumeration failed. */
    virtual hid_device_info* enumerate (juce::uint16 vendorId, juce::uint16 productId) = 0;
    virtual void freeEnumeration (hid_device_info* list) = 0;
    virtual hid_device_* open (juce::uint16 vendorId, juce::uint16 productId, const wchar_t* serial) = 0;
    virtual hid_device_* openPath (const char* path) = 0;
    virtual void close (hid_device_* device) = 0;
    /** Bytes written, or -1. */
    virtual int write (hid_device_* device, const unsigned char* data, size_t length) = 0;
    /** Bytes read, 0 when nothing came within the timeout, or -1 when the unit is gone. */
    virtual int readTimeout (hid_device_* device, unsigned char* data, size_t length, int milliseconds) = 0;
    /** The last error, about the device or (for nullptr) about the last open; never nullptr. */
    virtual const wchar_t* error (hid_device_* device) = 0;
};
