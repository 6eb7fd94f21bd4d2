#pragma once

#include "DeviceInfo.h"
#include "HidBackend.h"
#include "FirmwareVersion.h"
#include "UnitClaim.h"

#include <array>
#include <vector>

class ProcessWideLock;

#ifndef TQ9_VENDOR_ID
 #define TQ9_VENDOR_ID 0x2f17
#endif

//==============================================================================
/**
    The open unit and the USB HID reports exchanged with it.

    Output reports are [2, control, value]. Input reports arrive in a 38-byte
    buffer: report ID 1 is an answer to a request (37 payload bytes), any
    other ID a control change [id, control, value].
*/
class HidDevice
{
public:
    /** The USB vendor id the units enumerate under, set at build time (TQ9_VENDOR_ID). */
    static constexpr juce::uint16 defaultVendorId = TQ9_VENDOR_ID;

    static constexpr int reportSize = 38;
    static constexpr int payloadSize = reportSize - 1;
    static constexpr juce::uint8 outputReportId = 2;
    static constexpr juce::uint8 answerReportId = 1;
    static constexpr juce::uint8 requestSelector = 0xff;
    static constexpr juce::uint8 versionRequest = 0xee;
    static constexpr juce::uint8 stateRequest = 0xff;
    /** The answer to a version request carries the version in its first three payload bytes. */
    static constexpr int versionAnswerCount = 4;
    /** How long the unit gets to answer a request. */
    static constexpr int answerTimeoutMs = 200;
    /** Why a unit that another instance of the program holds cannot be opened. */
    static constexpr const char* inUseText = "in use by another Vostrel TQ9 Control";

    using Report = std::array<juce::uint8, reportSize>;

    enum class ReadOutcome
    {
        nothing,       // no report within the timeout
        failed,        // the unit is gone or the read broke
        answer,        // payload moved to the front of the buffer
        controlChange  // control number and device value at the front of the buffer
    };

    struct ReadResult
    {
        ReadOutcome outcome = ReadOutcome::nothing;
        /** Bytes read, report ID included. */
        int count = 0;
    };

    explicit HidDevice (juce::uint16 vendorId = defaultVendorId);
    ~HidDevice();

    /** Initialises the HID library; safe to call more than once. */
    static void initialiseLibrary();

    /** The HID library every HidDevice calls from now on; the system's own
        until this is called. Called at most once, at start, before the first
        HidDevice exists; the backend outlives them all.
    */
    static void useBackend (HidBackend& backendToUse);

    //==============================================================================
    /** The present units with this vendor id, any product id; empty when enumeration fails. */
    std::vector<DeviceInfo> enumerate() const;

    /** The name this program gives the unit with that serial. */
    juce::String nameForSerial (const juce::String& serial) const;

    //==============================================================================
    /** Claims and opens the unit; on failure getOpenError tells why, also when
        another instance of the program has the unit.
    */
    bool openDevice (const DeviceInfo& unit);

    /** Why the last open failed, in words for the user; empty after one that worked. */
    juce::String getOpenError() const;

    /** Whether the last open failed because the user may not use the unit's
        node; getOpenError then says in one line what to do about it.
    */
    bool lacksPermission() const;

    /** What to do when the user may not use the node at that path. */
    static juce::String permissionText (const juce::String& path);

    /** Closes the unit if one is open, gives up the claim on it and resets
        the version to 0.0.0.
    */
    void closeDevice();

    bool isOpen() const;

    /** The open unit's serial number, as it was opened; empty when none is open. */
    juce::String getSerialNumber() const;

    //==============================================================================
    /** Reads one input report, waiting at most timeoutMs. The buffer is cleared
        first, so nothing from an earlier read shows through a short report.
        Only one thread reads, and the unit is closed only once it has stopped.
    */
    ReadResult readReport (Report& buffer, int timeoutMs);

    /** Writes [2, control, value]; a failure is ignored. Only the thread that
        opened the unit writes to it and closes it. The report goes straight to
        the unit's node where it has one (Linux), and through a second handle
        on Windows, so that the HID library's reading handle belongs to the
        reading thread alone.
    */
    void writeReport (juce::uint8 control, juce::uint8 value);

    /** Records the version the open unit answered with (0.0.0 without an answer). */
    void setFirmwareVersion (FirmwareVersion received);

    FirmwareVersion getFirmwareVersion() const;

    //==============================================================================
    const juce::uint16 vendorId;
    const juce::String productName { "Vostrel_TQ9" };

private:
    /** The HID library keeps process-wide state that enumerating, opening and
        closing replace without a lock of their own, so every call into it but
        a read on an open unit is made under this one lock, whichever thread,
        link and plug-in module makes it: the VST3 and the LV2 each carry their
        own copy of this code, and both call the one system library. Never
        held while waiting for a report.
    */
    static ProcessWideLock& libraryLock();

    static HidBackend& backend();

    UnitClaim claim;
    hid_device_* handle = nullptr;
    /** On Windows, the unit opened a second time for writing: the library's
        handle keeps one error text that a read and a write would both replace.
        Null elsewhere.
    */
    hid_device_* writeHandle = nullptr;
    juce::String openSerial;
    juce::CriticalSection deviceLock;
    juce::CriticalSection versionLock;
    FirmwareVersion version;
    juce::String openError;
    bool openLackedPermission = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HidDevice)
};
