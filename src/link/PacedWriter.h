#pragma once

#include "ChangeSlots.h"
#include "ControlCommand.h"
#include "EchoFilter.h"
#include "HidDevice.h"
#include "ReportRouter.h"
#include "WakeSignal.h"

#include <atomic>
#include <deque>
#include <optional>

//==============================================================================
/**
    The commands and single changes waiting for the unit, carried out one at
    a time in the order they were made, and the writes among them made at the
    unit's pace.

    A single change is handed over from any thread, a host's audio thread
    among them, without a lock or an allocation; commands are queued under the
    link's queue lock. Everything else runs on the control thread.
*/
class PacedWriter
{
public:
    /** queueLock guards the queue; wake is signalled whenever something is
        queued. Without pauseAfterBulkWrites a write is followed by no pause.
    */
    PacedWriter (juce::CriticalSection& queueLock, WakeSignal& wake, HidDevice& device, EchoFilter& echoFilter,
                 ReportRouter& router, bool pauseAfterBulkWrites);

    //==============================================================================
    /** Hands a change over, numbered; it replaces one of the same control
        still waiting. Takes no lock and allocates nothing.
    */
    void handOver (ChangeSlots::Change change) noexcept;

    /** Queues a command, numbered, behind the others. */
    void queue (const ControlCommand& command);

    /** The commands still waiting, the one in progress first, in the order
        they are carried out: the single changes among them by when they were made.
    */
    std::vector<ControlCommand> waitingCommands() const;

    /** How many commands have been queued, which numbers them; reports are stamped with it. */
    juce::uint64 commandsQueued() const noexcept { return queuedCount.load(); }

    /** Whether the program queued a change of this slot after a report stamped stamp arrived. */
    bool changedSince (int slot, juce::uint64 stamp) const noexcept;

    //==============================================================================
    /** Takes the next single change or queued command, whichever came first;
        false when nothing waits. It still counts as waiting until finishTaken.
    */
    bool takeNext (ControlCommand& command);

    /** The command takeNext gave has been carried out. */
    void finishTaken();

    /** Writes a setControl, setBrightness or sendCurrentValue command once the
        reports that arrived before it are handled; nothing is written for the
        echo of a report, a value a newer change of its control replaces, or a
        right-channel value in Stereo.
    */
    void write (const ControlCommand& command);

private:
    static ControlCommand commandFor (const ChangeSlots::Change& change);
    void noteChangeQueued (int slot, juce::uint64 sequence) noexcept;
    void sendCurrentValue (const ControlCommand& command);
    void sendWithEchoSuppression (const ControlCommand& command);
    /** Whether the program made a newer change of the same control than this queued value. */
    bool supersededByChange (const ControlCommand& command) const;

    //==============================================================================
    juce::CriticalSection& queueLock;
    WakeSignal& wake;
    HidDevice& device;
    EchoFilter& echoFilter;
    ReportRouter& router;
    const bool pauseAfterBulkWrites;

    std::deque<ControlCommand> commandQueue;
    std::atomic<juce::uint64> queuedCount { 0 };
    ChangeSlots changeSlots;
    /** The single change being carried out, under queueLock, so that it still counts as waiting. */
    std::optional<ControlCommand> changeInProgress;
    /** Whether the command being carried out is the queue's head rather than a single change. */
    bool takenFromQueue = false;
    /** Per channel control, then one for the mode: the number of the last
        change queued that the program made itself (not an echo).
    */
    std::array<std::atomic<juce::uint64>, ChangeSlots::numSlots> lastChangeQueued {};

    JUCE_DECLARE_NON_COPYABLE (PacedWriter)
};
