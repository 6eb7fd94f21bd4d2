#pragma once

#include "ChangeSlots.h"
#include "ControlCommand.h"
#include "EchoFilter.h"
#include "HidReportReader.h"
#include "WakeSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

//==============================================================================
/**
    Takes the open unit's reports and turns the control changes among them
    into parameter changes posted to the message thread; it never sets a
    parameter itself. Control thread only, apart from
    isApplyingUnitChangeOnThisThread.

    A report means what it meant in the mode the unit was in, and is compared
    with what its parameter is about to be: changes posted earlier may not
    have reached the parameter yet.
*/
class ReportRouter
{
public:
    struct Callbacks
    {
        /** The link's count of queued commands, with which reports are stamped. */
        std::function<juce::uint64()> stampNow;
        /** Whether the program queued a change of the slot after a report stamped stamp arrived. */
        std::function<bool (int slot, juce::uint64 stamp)> changedSince;
        /** Closes the unit, whose reads keep failing. */
        std::function<void()> closeUnit;
        /** Hands a call to the message thread, which runs it only while the link lives. */
        std::function<void (std::function<void()>)> postToMessageThread;
        /** A reported change of the control (a channel control, or the Dual Mono
            button for the mode) gave way: the unit must be brought back to the
            screen's value, and to every other value too when its mode differed.
            Message thread.
        */
        std::function<void (int control, bool modeDiffered)> overruleUnit;
    };

    /** Reads the device through reader while it runs, and itself otherwise;
        wake is the event the reader and queued commands signal.
    */
    ReportRouter (HidDevice& device, HidReportReader& reader, WakeSignal& wake, EchoFilter& echoFilter,
                  juce::AudioProcessorValueTreeState& parameters, Callbacks callbacks);

    //==============================================================================
    /** The next report: handed over by the reader, or read here when it is not running. */
    HidReportReader::Entry nextReport (int timeoutMs);

    /** Handles every report that has arrived, so that a write never undoes a
        change the unit made before it.
    */
    void takeArrivedReports();

    /** Handles a report outside an exchange; false when the read failed. After
        a few failures in a row the unit is closed.
    */
    bool handleReport (const HidReportReader::Entry& entry);

    /** Posts the change a report makes, unless the program changed the control since. */
    void handleControlChange (juce::uint8 controlNumber, juce::uint8 deviceValue, juce::uint64 stamp);

    //==============================================================================
    /** Whether the unit reported this control (or the mode) after the command was queued. */
    bool reportedSince (int control, const ControlCommand& command) const;

    /** The mode the unit's reports are read in: the last one posted, or the parameter's. */
    int currentMode() const;

    /** A channel control's device value: the last one posted, or the parameter's. */
    int currentDeviceValue (int controlNumber) const;

    /** The open unit is now in this mode: it was written, reported or answered. */
    void noteUnitMode (int mode) noexcept { unitMode = mode; }

    /** Forgets what the closed unit was in and reported. */
    void unitClosed();

    //==============================================================================
    /** Whether the calling thread is applying a change the unit reported: what
        it queues meanwhile is that change's echo, not a change of the
        program's. From any thread, without a lock.
    */
    bool isApplyingUnitChangeOnThisThread() const noexcept;

    /** What the program installs now (an undo, an A/B switch, a state) is newer
        than every change posted so far: those not yet applied are dropped when
        their turn comes, and the unit is brought back to the screen. From any
        thread, without a lock.
    */
    void supersedePostedChanges() noexcept;

private:
    /** Posts the change to the parameter; false when it would change nothing, so no echo will follow. */
    bool applyControlChange (int controlNumber, int deviceValue);
    /** Posts the mode change; false when the mode is already that one. */
    bool applyModeChange (int mode);
    /** Posts a parameter change of the control, numbered so that pending
        values expire once it is applied (or dropped).
    */
    void postChange (int control, juce::RangedAudioParameter& parameter, float normalisedValue);

    //==============================================================================
    HidDevice& device;
    HidReportReader& reader;
    WakeSignal& wake;
    EchoFilter& echoFilter;
    juce::AudioProcessorValueTreeState& parameters;
    const Callbacks callbacks;

    /** Per channel control, then one for the mode: the stamp of the last report the unit sent for each. */
    std::array<juce::uint64, ChangeSlots::numSlots> lastReportStamp {};
    /** The thread applying a change the unit reported, while it does.
        (A thread-local would make the loader allocate on a host's audio
        thread the first time it is read there.)
    */
    std::atomic<juce::Thread::ThreadID> unitChangeThread { nullptr };
    /** The mode the open unit is in, as last written, reported or answered; -1 while not known. */
    int unitMode = -1;
    /** Failed reads in a row while the reader is not running. */
    int consecutiveFailedReads = 0;
    /** The number of the last change posted to the message thread. */
    std::atomic<juce::uint64> postedChanges { 0 };
    /** The number of the last posted change the message thread has applied. */
    std::atomic<juce::uint64> appliedChanges { 0 };
    /** Posted changes numbered up to this one give way to a newer one of the program's. */
    std::atomic<juce::uint64> supersededChanges { 0 };
    /** Per channel control, then one for the mode: the number of the last change posted for each. */
    std::array<std::atomic<juce::uint64>, ChangeSlots::numSlots> lastPostedFor {};

    JUCE_DECLARE_NON_COPYABLE (ReportRouter)
};
