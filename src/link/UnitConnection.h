#pragma once

#include "HidDevice.h"
#include "HidReportReader.h"
#include "ReportRouter.h"
#include "StateSnapshot.h"

#include <vector>

//==============================================================================
/**
    The units present, and opening one of them by name and closing it, with
    the exchanges that follow opening: the unit is asked for its firmware
    version, then for its whole state, which is kept for a restore.

    Opening, closing and the exchanges run on the control thread; the list of
    units may be refreshed and read from any thread.
*/
class UnitConnection
{
public:
    /** Where the open unit's serial and the reason the last open failed are
        shown, under the lock their readers take.
    */
    struct Status
    {
        juce::CriticalSection& lock;
        juce::String& serial;
        juce::String& problem;
    };

    /** answerTimeoutMs is the longest wait for an answer; without startReader
        the unit is read only by the exchanges and whoever polls the router.
    */
    UnitConnection (HidDevice& device, HidReportReader& reader, ReportRouter& router, StateSnapshot& snapshot,
                    Status status, int answerTimeoutMs, bool startReader);

    //==============================================================================
    /** Enumerates the present units; connect looks names up in this list. */
    void refreshDeviceList();

    /** The units of the last refreshDeviceList. */
    std::vector<DeviceInfo> getDeviceList() const;

    /** Names each unit of the last refreshDeviceList, in its order. */
    juce::StringArray getDeviceNames() const;

    //==============================================================================
    /** Opens the unit with that name and asks it for its version and state.
        Nothing happens for a name not in the list or for the unit already open;
        another open unit is closed first.
    */
    void connect (const juce::String& deviceName);

    /** Closes the open unit, if any, and forgets what it reported and answered. */
    void close();

private:
    /** Takes reports until an answer of at least minimumCount bytes arrives or the
        answer time is up, handling the control changes that arrive meanwhile.
        True when an answer arrived; its payload is then at the front of buffer.
    */
    bool awaitAnswer (HidDevice::Report& buffer, int minimumCount);
    void requestVersion();
    void requestState();

    //==============================================================================
    HidDevice& device;
    HidReportReader& reader;
    ReportRouter& router;
    StateSnapshot& snapshot;
    const Status status;
    const int answerTimeoutMs;
    const bool startReader;

    juce::CriticalSection deviceListLock;
    std::vector<DeviceInfo> deviceList;

    JUCE_DECLARE_NON_COPYABLE (UnitConnection)
};
