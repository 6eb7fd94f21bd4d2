#pragma once

#include "VirtualUnit.h"

#include <hidapi/hidapi.h>

#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>

/** An open handle: the unit it was opened on, valid while that unit stays plugged in. */
struct hid_device_
{
    std::string serial;
    std::uint64_t generation = 0;
};

//==============================================================================
/**
    The simulated USB bus: the units that exist, which of them are plugged in,
    and the open handles. It implements the hidapi calls the link makes, so the
    link's own code runs unchanged against it, and lets tests and the console
    tool turn knobs, plug, unplug, inject faults and read each unit's record.

    Thread-safe: one lock guards everything, and one condition wakes readers
    and observers whenever anything changes.
*/
class VirtualHidBus
{
public:
    using Record = std::vector<VirtualUnit::RecordedReport>;
    using Milliseconds = std::chrono::milliseconds;

    static VirtualHidBus& instance();

    //==============================================================================
    /** Removes every unit and fault; open handles become dead. */
    void reset();

    /** Adds a unit, plugged in; does nothing when the serial exists already. */
    void addUnit (const std::string& serial, std::uint16_t vendorId, std::uint16_t productId = 1);

    /** False when there is no unit with that serial. */
    bool plug (const std::string& serial);
    bool unplug (const std::string& serial);

    /** Runs fn on the unit under the lock and wakes waiting readers; false for an unknown serial. */
    bool withUnit (const std::string& serial, const std::function<void (VirtualUnit&)>& fn);

    std::vector<std::string> getSerials() const;

    /** Every enumeration fails while this is set. */
    void setEnumerationFails (bool shouldFail);

    //==============================================================================
    Record getRecord (const std::string& serial) const;
    void clearRecord (const std::string& serial);

    /** Waits until the unit's record holds at least count reports; false on timeout. */
    bool waitForRecord (const std::string& serial, std::size_t count, Milliseconds timeout) const;

    /** Waits until the program has read every report the unit had queued; false on timeout. */
    bool waitForInputTaken (const std::string& serial, Milliseconds timeout) const;

    int getNumOpenHandles() const;

    //==============================================================================
    hid_device_info* enumerate (unsigned short vendorId, unsigned short productId);
    void freeEnumeration (hid_device_info* list);
    hid_device_* open (unsigned short vendorId, unsigned short productId, const wchar_t* serial);
    /** Opens the unit at a path enumerate gave ("virtual:" and its serial). */
    hid_device_* openPath (const char* path);
    void close (hid_device_* handle);
    int write (hid_device_* handle, const unsigned char* data, std::size_t length);
    int read (hid_device_* handle, unsigned char* data, std::size_t length, int timeoutMs);
    int getSerialNumber (hid_device_* handle, wchar_t* text, std::size_t maxLength);

private:
    struct Enumeration
    {
        std::vector<hid_device_info> entries;
        std::list<std::wstring> texts;
        std::list<std::string> paths;
    };

    VirtualUnit* findUnit (const std::string& serial) const;
    VirtualUnit* liveUnit (const hid_device_* handle) const;

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<std::unique_ptr<VirtualUnit>> units;
    std::vector<std::unique_ptr<hid_device_>> handles;
    std::map<hid_device_info*, std::unique_ptr<Enumeration>> enumerations;
    bool enumerationFails = false;
    /** Unique across units and resets, so no old handle ever comes back to life. */
    std::uint64_t lastGeneration = 0;
};
