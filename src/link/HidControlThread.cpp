/*
 * Joins the threads that want something of the unit to the one loop that carries it out. Calls
 * that change the link or a value leave a command in the writer's queue, a change in one of its
 * slots or a raised flag, and the loop in run picks these up. Commands go to the connection, the
 * snapshot or the writer; reports go through the router, which posts changes to the message
 * thread. Names and the connection problem are shared under queueLock and can run ahead of the
 * unit, since they change when a command is queued, not when it is done.
 */
#include "HidControlThread.h"

namespace
{
    HidControlThread::Options withDefaults (HidControlThread::Options options)
    {
        if (! options.clock)
            options.clock = [] { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); };

        if (! options.postToMessageThread)
            options.postToMessageThread = [] (std::function<void()> call) { juce::MessageManager::callAsync (std::move (call)); };

        // A negative timeout becomes 0, so it cannot be taken for an endless wait.
        options.answerTimeoutMs = juce::jmax (0, options.answerTimeoutMs);
        return options;
    }
}

HidControlThread::HidControlThread (juce::AudioProcessorValueTreeState& parametersToUse)
    : HidControlThread (parametersToUse, Options())
{
}

// The callbacks given to the router reach connection and writer, which are constructed after it,
// so nothing may call them until construction is over. That is why the thread starts on the last
// line of the body.
HidControlThread::HidControlThread (juce::AudioProcessorValueTreeState& parametersToUse, Options optionsToUse)
    : juce::Thread ("Tamberlyn Hid Control Thread"),
      options (withDefaults (std::move (optionsToUse))),
      device (options.vendorId),
      parameters (parametersToUse),
      echoFilter (options.clock),
      router (device, reader, wake, echoFilter, parameters,
              { [this] { return writer.commandsQueued(); },
                [this] (int slot, juce::uint64 stamp) { return writer.changedSince (slot, stamp); },
                [this] { connection.close(); },
                [this] (std::function<void()> call) { postWhileAlive (std::move (call)); },
                [this] (int control, bool modeDiffered) { overruleUnit (control, modeDiffered); } }),
      connection (device, reader, router, snapshot, { queueLock, currentSerial, connectionProblem },
                  options.answerTimeoutMs, options.startThread),
      writer (queueLock, wake, device, echoFilter, router, options.pauseAfterBulkWrites)
{
    HidDevice::initialiseLibrary();
    ControlMap::prepareTables();

    if (options.startThread)
        startThread();
}

HidControlThread::~HidControlThread()
{
    // Comes first so that no posted call can run against members that are being torn down.
    postedCalls.end();
    // The thread may be reading from or writing to the unit: stop it before
    // closing, waiting rather than killing it (every wait it makes is bounded).
    signalThreadShouldExit();
    // Lifts any deferral of wake-ups before the post below. Otherwise a post from the deferred
    // thread would only be owed, and the endless wait after it might never finish.
    audioStopped();
    wake.post();
    waitForThreadToExit (-1);
    connection.close();
}

void HidControlThread::run()
{
    while (! threadShouldExit())
    {
        // Commands go first: reports are polled only when the writer has nothing to hand out, and
        // the exit flag is checked again after each command.
        if (processNextCommand())
            continue;

        // While the unit is open its reader runs, and the wait for a report
        // also ends at a queued command.
        if (reader.isReading())
            pollDevice (options.waitWhenIdle ? -1 : 0);
        else if (options.waitWhenIdle)
            wake.wait (-1);
    }
}

//==============================================================================
void HidControlThread::sendParameter (const juce::String& id, float value, int delayMs)
{
    // NaN is refused here because it would pass the range check below, where both comparisons are
    // false for it, and its cast to int is undefined.
    if (! sendingEnabled || sendingHeldBy.load() == juce::Thread::getCurrentThreadId() || std::isnan (value))
        return;

    const auto fromUnit = router.isApplyingUnitChangeOnThisThread();

    if (id == ParameterSet::modeId)
    {
        const auto numModes = ParameterSet::modeChoices().size();

        // The upper bound is exclusive: with three modes, 2.0 is accepted and 3.0 is not.
        if (value < 0.0f || value >= (float) numModes)
            return;

        // The two paths carry different numbers: the slot takes the mode's index, while the
        // command takes the button's control number, dualMonoButton plus that index.
        if (delayMs == 0 && ! fromUnit)
            writer.handOver ({ ChangeSlots::modeSlot, (int) value, false, 0 });
        else
            queueCommand ({ CommandKind::setControl, ControlMap::dualMonoButton + (int) value,
                            (float) ControlMap::buttonPress, delayMs, {}, 0, fromUnit });
        return;
    }

    // Only the channel controls mirror parameters; anything else would be
    // written to whichever control an unknown id happens to map to.
    if (! ControlMap::hasControlNumber (id) || ControlMap::isModeId (id))
        return;

    const auto control = ControlMap::getControlNumber (id);
    const auto deviceValue = ControlMap::toDeviceValue (id, value, parameters);

    // Echoes come on the message thread, one for each change the unit
    // reported, and each must meet its report: they are never merged.
    if (delayMs == 0 && ! fromUnit)
        writer.handOver ({ control, deviceValue, false, 0 });
    else
        queueCommand ({ CommandKind::setControl, control, (float) deviceValue, delayMs, {}, 0, fromUnit });
}

void HidControlThread::audioBlockStarting() noexcept
{
    // The thread is set again on each block, as a host may move its audio to another one. The post
    // after it pays for changes made since the last block.
    wake.deferPostsFrom (juce::Thread::getCurrentThreadId());
    wake.postOwed();
}

void HidControlThread::audioStopped() noexcept
{
    wake.deferPostsFrom (nullptr);
    wake.postOwed();
}

void HidControlThread::requestJob()
{
    if (! options.requestedJob)
        return;

    // A link the caller steps is stepped on the message thread: no one else would post it.
    if (! options.startThread)
    {
        postRequestedJob();
        return;
    }

    // The flag is raised before the wake-up, so the woken loop finds it. Several requests made
    // before the loop looks collapse into one.
    jobRequested = true;
    wake.post();
}

void HidControlThread::postRequestedJob()
{
    postWhileAlive (options.requestedJob);
}

void HidControlThread::postWhileAlive (std::function<void()> call)
{
    options.postToMessageThread (postedCalls.guard (std::move (call)));
}

void HidControlThread::holdSendingOnThisThread()
{
    sendingHeldBy = juce::Thread::getCurrentThreadId();
}

void HidControlThread::resumeSending()
{
    // Releases the hold only if this thread owns it, so a hold taken by another thread meanwhile
    // survives. The id needs a variable of its own because a failed exchange overwrites it.
    auto self = juce::Thread::getCurrentThreadId();
    sendingHeldBy.compare_exchange_strong (self, nullptr);
}

void HidControlThread::sendAllParameters()
{
    if (! sendingEnabled)
        return;

    // Whether the right channel goes too is decided when the mode is written:
    // the unit may change the mode before that.
    queueCommand ({ CommandKind::sendCurrentValue, ControlMap::dualMonoButton, 0.0f, bulkSendDelayMs, {} });

    // The 0.0f is not sent as a value: this kind of command has the current one looked up when it
    // is written.
    for (int control = 0; control < ControlMap::numChannelControls; ++control)
        queueCommand ({ CommandKind::sendCurrentValue, control, 0.0f, bulkSendDelayMs, {} });
}

void HidControlThread::supersedeUnitChanges() noexcept
{
    router.supersedePostedChanges();
}

void HidControlThread::overruleUnit (int control, bool modeDiffered)
{
    if (! sendingEnabled)
        return;

    // Written whatever the unit reported before: it holds the value that gave way.
    queueCommand ({ CommandKind::sendCurrentValue, control, 0.0f, modeDiffered ? bulkSendDelayMs : 0, {}, 0, false, true });

    // What the unit's channels hold after a mode of its own is not known, as
    // after any change of mode.
    if (modeDiffered)
        for (int c = 0; c < ControlMap::numChannelControls; ++c)
            queueCommand ({ CommandKind::sendCurrentValue, c, 0.0f, bulkSendDelayMs, {}, 0, false, true });
}

void HidControlThread::queueCommand (const ControlCommand& command)
{
    writer.queue (command);
}

void HidControlThread::queueConnect (const juce::String& deviceName)
{
    {
        // The name is set before the command is queued, so getChosenDeviceName already gives the
        // new unit while it is still waiting to be opened.
        const juce::ScopedLock sl (queueLock);
        chosenDeviceName = deviceName;
        keptDeviceName = {};
    }

    queueCommand ({ CommandKind::connect, 0, 0.0f, 0, deviceName });
}

void HidControlThread::queueDisconnect()
{
    {
        // The kept name is left alone on purpose: if a unit was chosen, queueConnect has already
        // emptied it, and if none was, it must survive.
        const juce::ScopedLock sl (queueLock);
        chosenDeviceName = {};
        connectionProblem = {};
    }

    queueCommand ({ CommandKind::disconnect, 0, 0.0f, 0, {} });
}

void HidControlThread::queueClose()
{
    {
        const juce::ScopedLock sl (queueLock);
        connectionProblem = {};
    }

    // The same command as in queueDisconnect; only the chosen name, left in place here, makes the
    // difference.
    queueCommand ({ CommandKind::disconnect, 0, 0.0f, 0, {} });
}

std::vector<ControlCommand> HidControlThread::getQueuedCommands() const
{
    return writer.waitingCommands();
}

//==============================================================================
void HidControlThread::refreshDeviceList()
{
    connection.refreshDeviceList();
}

juce::StringArray HidControlThread::getDeviceNames() const
{
    return connection.getDeviceNames();
}

std::vector<DeviceInfo> HidControlThread::getDeviceList() const
{
    return connection.getDeviceList();
}

juce::String HidControlThread::getDeviceName() const
{
    const juce::ScopedLock sl (queueLock);
    return currentSerial.isEmpty() ? juce::String() : device.nameForSerial (currentSerial);
}

juce::String HidControlThread::getChosenDeviceName() const
{
    const juce::ScopedLock sl (queueLock);
    return chosenDeviceName;
}

void HidControlThread::keepUnitUnconnected (const juce::String& deviceName)
{
    const juce::ScopedLock sl (queueLock);

    // Tested under the same lock that queueConnect takes, so a choice made at the same moment
    // cannot end up with a kept name beside it.
    if (chosenDeviceName.isEmpty())
        keptDeviceName = deviceName;
}

juce::String HidControlThread::getSavedDeviceName() const
{
    const juce::ScopedLock sl (queueLock);
    return chosenDeviceName.isNotEmpty() ? chosenDeviceName : keptDeviceName;
}

juce::String HidControlThread::getConnectionProblem() const
{
    const juce::ScopedLock sl (queueLock);
    return connectionProblem;
}

bool HidControlThread::isConnected() const
{
    return device.isOpen();
}

FirmwareVersion HidControlThread::getFirmwareVersion() const
{
    return device.getFirmwareVersion();
}

//==============================================================================
bool HidControlThread::processNextCommand()
{
    // Reads and clears the flag in one step, so a request arriving just after raises it again for
    // the next pass. It stands before the queue check so that the job is posted even when no
    // command waits.
    if (jobRequested.exchange (false))
        postRequestedJob();

    ControlCommand command;

    if (! writer.takeNext (command))
        return false;

    carryOut (command);
    // Until this call the command still counts as waiting. DeviceWatcher relies on that: it sees a
    // connect in progress and does not queue a second one.
    writer.finishTaken();
    return true;
}

void HidControlThread::carryOut (const ControlCommand& command)
{
    switch (command.kind)
    {
        // Only the link is closed here; whether the unit stays chosen was settled by whoever
        // queued the command.
        case CommandKind::disconnect:
            connection.close();
            break;

        case CommandKind::connect:
            connection.connect (command.text);
            break;

        case CommandKind::restoreHardwareState:
            // The unit may have closed since the command was queued, and then there is nothing to
            // restore to.
            if (device.isOpen())
                snapshot.postRestore();
            break;

        case CommandKind::setControl:
        case CommandKind::setBrightness:
        case CommandKind::sendCurrentValue:
            writer.write (command);
            break;
    }
}

bool HidControlThread::pollDevice (int timeoutMs)
{
    // A timeout of 0 only looks for a report already there, while -1 blocks until a report or a
    // command comes. The result is the router's verdict on the read, not whether a control
    // changed.
    return router.handleReport (router.nextReport (timeoutMs));
}
