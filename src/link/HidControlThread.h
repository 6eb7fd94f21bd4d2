#pragma once

#include "ControlCommand.h"
#include "ControlMap.h"
#include "EchoFilter.h"
#include "HidDevice.h"
#include "HidReportReader.h"
#include "LifetimeGuard.h"
#include "PacedWriter.h"
#include "ReportRouter.h"
#include "StateSnapshot.h"
#include "UnitConnection.h"
#include "WakeSignal.h"

#include <atomic>

//==============================================================================
/**
    The link to one unit. A background thread carries out the queued commands
    one at a time, in the order they were queued, and between them handles the
    control changes the unit reports. Changes from the unit are posted to the
    message thread; this thread never sets a parameter itself.

    While the unit is open a reader thread of its own reads its reports and
    hands them over. While nothing is queued and nothing has arrived, this
    thread blocks on its own event, which a queued command and a report both
    signal: an idle program costs next to nothing, and a command or report is
    handled at once.

    The work is shared out: UnitConnection opens and closes the unit and asks
    it for its version and state, PacedWriter keeps what waits for the unit
    and writes it, ReportRouter turns the unit's reports into parameter
    changes, and StateSnapshot keeps the unit's state for a restore.
*/
class HidControlThread : public juce::Thread
{
public:
    struct Options
    {
        /** Milliseconds on a clock that never steps, as the wall clock may when
            it is set; replaceable so that tests control the echo expiry. */
        std::function<juce::int64()> clock;
        /** Whether the loop blocks while idle; without it the loop spins. */
        bool waitWhenIdle = true;
        /** Whether a bulk write is followed by the unit's pause; long random
            runs against the virtual unit, which needs none, leave it out. */
        bool pauseAfterBulkWrites = true;
        /** The longest wait for the answer to a version or state request. */
        int answerTimeoutMs = HidDevice::answerTimeoutMs;
        /** Without it nothing runs until the caller steps the link itself, and
            the unit is read only by pollDevice and the exchanges. */
        bool startThread = true;
        juce::uint16 vendorId = HidDevice::defaultVendorId;
        /** Hands a call to the message thread (by default through its queue);
            replaceable so that a caller that is itself the message thread
            runs the calls when it chooses. */
        std::function<void (std::function<void()>)> postToMessageThread;
        /** Run on the message thread after requestJob, however often it was
            asked for meanwhile: what a host's audio thread needs done there
            is posted by this thread, since posting allocates.
        */
        std::function<void()> requestedJob;
    };

    explicit HidControlThread (juce::AudioProcessorValueTreeState& parameters);
    HidControlThread (juce::AudioProcessorValueTreeState& parameters, Options options);
    ~HidControlThread() override;

    void run() override;

    //==============================================================================
    /** Queues the real value of one parameter, or of the mode, for the unit.
        A change without a pause (delayMs 0) is handed over without a lock or
        an allocation, from any thread; it replaces one of the same control
        still waiting.
    */
    void sendParameter (const juce::String& id, float value, int delayMs);

    /** Has the options' requestedJob run on the message thread soon; from any
        thread, without a lock or an allocation.
    */
    void requestJob();

    /** A host's audio thread calls this as each block starts, after the host
        has applied the block's automation on it: the changes made on that
        thread wake this one here, once, rather than one by one. Never waits.
    */
    void audioBlockStarting() noexcept;

    /** Audio has stopped: changes on any thread wake this one at once again. */
    void audioStopped() noexcept;

    /** Queues the mode and every control value, 22 ms apart; in Stereo only the left
        channel. Each value is read when it is written, so a change made on the unit
        meanwhile is kept.
    */
    void sendAllParameters();

    void queueCommand (const ControlCommand& command);

    /** What the program installs now (an undo, an A/B switch, a state) is newer
        than the unit's changes posted to the message thread so far: they are
        dropped when their turn comes, and the unit is brought back to the
        screen. From any thread, without a lock or an allocation.
    */
    void supersedeUnitChanges() noexcept;

    void queueConnect (const juce::String& deviceName);
    void queueDisconnect();

    /** Queues closing the open unit but keeps it chosen, so that it is connected
        again when it comes back; for a unit that has gone away.
    */
    void queueClose();

    /** The commands still waiting, the one in progress first, in the order
        they are carried out: the single changes among them by when they were made.
    */
    std::vector<ControlCommand> getQueuedCommands() const;

    //==============================================================================
    /** Enumerates the present units; connect commands look names up in this list. */
    void refreshDeviceList();

    /** Names each unit of the last refreshDeviceList, in its order. */
    juce::StringArray getDeviceNames() const;

    /** The units of the last refreshDeviceList. */
    std::vector<DeviceInfo> getDeviceList() const;

    /** "Vostrel_TQ9 " and the open unit's serial; empty while none is open. */
    juce::String getDeviceName() const;

    /** The unit last asked for with queueConnect, open or not (yet, or any
        more); empty after queueDisconnect. This is the unit the device box shows.
    */
    juce::String getChosenDeviceName() const;

    /** Keeps a unit to be saved with the settings without connecting it, as
        a state loaded with auto-connect off names one. A unit chosen already
        stays. Choosing a unit with queueConnect replaces the kept one, and a
        queueDisconnect after it forgets both; a queueDisconnect while nothing
        is chosen, as the device box makes when it shows "None" again, keeps it.
    */
    void keepUnitUnconnected (const juce::String& deviceName);

    /** The unit a saved state names: the chosen one, or else the one kept
        unconnected; empty when neither is.
    */
    juce::String getSavedDeviceName() const;

    bool isConnected() const;

    /** Whether this thread is now making a change the unit reported, from its own panel. */
    bool isApplyingUnitChangeOnThisThread() const noexcept { return router.isApplyingUnitChangeOnThisThread(); }

    /** Why the chosen unit could not be opened, for the status line; empty
        when it was, or when nothing failed since the last disconnect.
    */
    juce::String getConnectionProblem() const;

    FirmwareVersion getFirmwareVersion() const;

    //==============================================================================
    /** Carries out the command at the head of the queue; false when the queue is empty. */
    bool processNextCommand();

    /** Takes one report, waiting at most timeoutMs (-1: until a report or a
        command arrives), and handles a control change. False when the read
        failed (the unit is gone); after a few failures in a row the unit is
        closed.
    */
    bool pollDevice (int timeoutMs);

    //==============================================================================
    static constexpr int bulkSendDelayMs = 22;
    static constexpr int reportSize = HidDevice::reportSize;

    /** While false, sendParameter queues nothing, whichever thread calls it. */
    std::atomic<bool> sendingEnabled { true };

    /** Until resumeSending, sendParameter queues nothing for changes made on
        the calling thread: a preset load sends its channel together once it
        is in, while automation and state loads on other threads still reach
        the unit.
    */
    void holdSendingOnThisThread();
    void resumeSending();

    /** From now on no change posted to the message thread is applied, and one
        being applied has finished. The owner of the parameters calls it before
        it starts taking itself apart; destruction calls it too.
    */
    void endPostedCalls() { postedCalls.end(); }

    /** Guards the command queue, currentSerial and the chosen device name. */
    juce::CriticalSection queueLock;
    /** The serial number of the open unit; empty while none is open. */
    juce::String currentSerial;

private:
    void carryOut (const ControlCommand& command);
    void postRequestedJob();
    /** Brings the unit back to the screen's value of a control whose reported change was dropped. */
    void overruleUnit (int control, bool modeDiffered);
    /** Hands a call to the message thread, to run only while the link lives. */
    void postWhileAlive (std::function<void()> call);

    //==============================================================================
    const Options options;

    std::atomic<bool> jobRequested { false };
    std::atomic<juce::Thread::ThreadID> sendingHeldBy { nullptr };
    juce::String chosenDeviceName;
    juce::String keptDeviceName;
    juce::String connectionProblem;
    HidDevice device;
    /** What the loop waits on: a queued command, a handed-over change, a report, or stopping. */
    WakeSignal wake;
    HidReportReader reader { device, [this] { wake.post(); }, [this] { return writer.commandsQueued(); } };
    juce::AudioProcessorValueTreeState& parameters;

    /** Filled by the router from the reports and posted changes, read by the writer to drop their echoes. */
    EchoFilter echoFilter;
    StateSnapshot snapshot { parameters, [this] (std::function<void()> call) { postWhileAlive (std::move (call)); } };
    ReportRouter router;
    UnitConnection connection;
    PacedWriter writer;

    /** Ended first on destruction, so calls posted earlier to the message thread do nothing. */
    LifetimeGuard postedCalls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HidControlThread)
};
