#pragma once

#include "HidDevice.h"

#include <deque>
#include <functional>

//==============================================================================
/**
    Reads the open unit's input reports on a thread of its own and hands each
    to the control thread, which then waits on its one event for either a
    command or a report instead of polling the unit between commands.

    While it runs, this thread is the only one that uses the unit's HID handle:
    the HID library keeps an error text per handle that its read and its write
    both replace without a lock, so the control thread writes to the unit's
    node directly, or on Windows through a second handle (see
    HidDevice::writeReport).
*/
class HidReportReader : private juce::Thread
{
public:
    struct Entry
    {
        HidDevice::ReadResult result;
        HidDevice::Report report {};
        /** What stampNow said when the report arrived: which commands it came after. */
        juce::uint64 stamp = 0;
        /** For a failed read, how many reads in a row have failed. */
        int failuresInARow = 0;
    };

    /** Reads from device; wakes consumer whenever a report is waiting, and
        stamps each report on arrival with stampNow.
    */
    HidReportReader (HidDevice& device, std::function<void()> wakeConsumer, std::function<juce::uint64()> stampNow);
    ~HidReportReader() override;

    /** Starts reading the open unit. */
    void start();

    /** Stops and joins the thread, and drops what it read but was not taken.
        Takes at most one read's timeout.
    */
    void stop();

    bool isReading() const { return isThreadRunning(); }

    /** Takes the oldest report waiting; false when none is. */
    bool take (Entry& entry);

    /** Long enough to cost nothing while the unit is quiet, short enough to stop soon. */
    static constexpr int readTimeoutMs = 100;
    /** A unit reports at most about a thousand times a second; the control
        thread falls behind only during a bulk send's pauses. Beyond this many
        the oldest go, so a runaway unit cannot use up memory.
    */
    static constexpr std::size_t maxWaiting = 4096;

private:
    void run() override;

    HidDevice& device;
    const std::function<void()> wakeConsumer;
    const std::function<juce::uint64()> stampNow;
    juce::CriticalSection waitingLock;
    std::deque<Entry> waiting;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HidReportReader)
};
