#include "HidControlThread.h"
#include "ParameterGesture.h"
#include "StateReplacement.h"

#include <limits>

namespace
{
    // A handle whose reads keep failing belongs to a unit that was pulled out,
    // perhaps plugged back in since under a new handle. Closing it lets the
    // device watcher see the unit as not open and connect to it again.
    constexpr int failedReadsBeforeClosing = 5;

    HidControlThread::Options withDefaults (HidControlThread::Options options)
    {
        if (! options.wallClock)
            options.wallClock = [] { return juce::Time::currentTimeMillis(); };

        if (! options.postToMessageThread)
            options.postToMessageThread = [] (std::function<void()> call) { juce::MessageManager::callAsync (std::move (call)); };

        options.answerTimeoutMs = juce::jmax (0, options.answerTimeoutMs);
        return options;
    }

    // The unit needs the whole pause between bulk writes; a millisecond counter
    // could cut it short by almost a millisecond.
    void pauseAfterWrite (int delayMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + delayMs;

        for (;;)
        {
            const auto remaining = end - juce::Time::getMillisecondCounterHiRes();

            if (remaining <= 0.0)
                return;

            juce::Thread::sleep (juce::jmax (1, (int) std::ceil (remaining)));
        }
    }

    // One slot per channel control, then one for the mode; -1 for other controls.
    int slotOf (int control)
    {
        if (juce::isPositiveAndBelow (control, ControlMap::numChannelControls))
            return control;

        if (control >= ControlMap::dualMonoButton && control <= ControlMap::midSideButton)
            return ControlMap::numChannelControls;

        return -1;
    }

    bool isRightChannelControl (int control)
    {
        return control >= ControlMap::numChannelControls / 2 && control < ControlMap::numChannelControls;
    }

    // The tree's own atomic copy of the real value: exact (a table frequency
    // stays a whole number) and safe to read from any thread.
    float realValueOf (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
    {
        auto* value = tree.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    }
}

HidControlThread::HidControlThread (juce::AudioProcessorValueTreeState& parametersToUse)
    : HidControlThread (parametersToUse, Options())
{
}

HidControlThread::HidControlThread (juce::AudioProcessorValueTreeState& parametersToUse, Options optionsToUse)
    : juce::Thread ("Tamberlyn Hid Control Thread"),
      options (withDefaults (std::move (optionsToUse))),
      device (options.vendorId),
      parameters (parametersToUse),
      echoFilter (options.wallClock)
{
    HidDevice::initialiseLibrary();
    ControlMap::prepareTables();

    if (options.startThread)
        startThread();
}

HidControlThread::~HidControlThread()
{
    postedCalls.end();
    // The thread may be reading from or writing to the unit: stop it before
    // closing, waiting rather than killing it (every wait it makes is bounded).
    signalThreadShouldExit();
    wake.post();
    waitForThreadToExit (-1);
    closeDevice();
}

void HidControlThread::run()
{
    while (! threadShouldExit())
    {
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
    if (! sendingEnabled || sendingHeldBy.load() == juce::Thread::getCurrentThreadId() || std::isnan (value))
        return;

    const auto fromUnit = unitChangeThread.load() == juce::Thread::getCurrentThreadId();

    if (id == ParameterSet::modeId)
    {
        const auto numModes = ParameterSet::modeChoices().size();

        if (value < 0.0f || value >= (float) numModes)
            return;

        if (delayMs == 0 && ! fromUnit)
            handOver ({ ChangeSlots::modeSlot, (int) value, false, 0 });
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
        handOver ({ control, deviceValue, false, 0 });
    else
        queueCommand ({ CommandKind::setControl, control, (float) deviceValue, delayMs, {}, 0, fromUnit });
}

void HidControlThread::handOver (ChangeSlots::Change change)
{
    change.sequence = ++commandsQueued;
    changeSlots.put (change);

    if (! change.fromUnit)
        noteChangeQueued (change.slot, change.sequence);

    wake.post();
}

void HidControlThread::noteChangeQueued (int slot, juce::uint64 sequence) noexcept
{
    if (! juce::isPositiveAndBelow (slot, ChangeSlots::numSlots))
        return;

    auto& last = lastChangeQueued[(size_t) slot];
    auto current = last.load();

    while (current < sequence && ! last.compare_exchange_weak (current, sequence)) {}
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

    jobRequested = true;
    wake.post();
}

void HidControlThread::postRequestedJob()
{
    options.postToMessageThread (postedCalls.guard (options.requestedJob));
}

void HidControlThread::holdSendingOnThisThread()
{
    sendingHeldBy = juce::Thread::getCurrentThreadId();
}

void HidControlThread::resumeSending()
{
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

    for (int control = 0; control < ControlMap::numChannelControls; ++control)
        queueCommand ({ CommandKind::sendCurrentValue, control, 0.0f, bulkSendDelayMs, {} });
}

void HidControlThread::queueCommand (const ControlCommand& command)
{
    {
        const juce::ScopedLock sl (queueLock);
        commandQueue.push_back (command);
        auto& queued = commandQueue.back();
        queued.sequence = ++commandsQueued;

        if (queued.kind == CommandKind::setControl && ! queued.fromUnit)
            noteChangeQueued (slotOf (queued.control), queued.sequence);
    }

    wake.post();
}

void HidControlThread::queueConnect (const juce::String& deviceName)
{
    {
        const juce::ScopedLock sl (queueLock);
        chosenDeviceName = deviceName;
    }

    queueCommand ({ CommandKind::connect, 0, 0.0f, 0, deviceName });
}

void HidControlThread::queueDisconnect()
{
    {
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

    queueCommand ({ CommandKind::disconnect, 0, 0.0f, 0, {} });
}

std::vector<ControlCommand> HidControlThread::getQueuedCommands() const
{
    std::vector<ControlCommand> result;

    {
        const juce::ScopedLock sl (queueLock);

        if (changeInProgress.has_value())
            result.push_back (*changeInProgress);

        result.insert (result.end(), commandQueue.begin(), commandQueue.end());
    }

    for (auto& change : changeSlots.waiting())
        result.push_back (commandFor (change));

    std::stable_sort (result.begin() + (result.empty() ? 0 : 1), result.end(),
                      [] (const ControlCommand& a, const ControlCommand& b) { return a.sequence < b.sequence; });
    return result;
}

//==============================================================================
void HidControlThread::refreshDeviceList()
{
    auto found = device.enumerate();

    const juce::ScopedLock sl (deviceListLock);
    deviceList = std::move (found);
}

juce::StringArray HidControlThread::getDeviceNames() const
{
    const juce::ScopedLock sl (deviceListLock);
    juce::StringArray names;

    for (auto& info : deviceList)
        names.add (device.nameForSerial (info.serial));

    return names;
}

std::vector<DeviceInfo> HidControlThread::getDeviceList() const
{
    const juce::ScopedLock sl (deviceListLock);
    return deviceList;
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
    if (jobRequested.exchange (false))
        postRequestedJob();

    ControlCommand command;
    bool fromQueue = false;

    if (! takeNext (command, fromQueue))
        return false;

    carryOut (command);

    {
        const juce::ScopedLock sl (queueLock);

        if (fromQueue)
            commandQueue.pop_front();
        else
            changeInProgress.reset();
    }

    return true;
}

bool HidControlThread::takeNext (ControlCommand& command, bool& fromQueue)
{
    const juce::ScopedLock sl (queueLock);
    const auto queueHead = commandQueue.empty() ? std::numeric_limits<juce::uint64>::max() : commandQueue.front().sequence;
    ChangeSlots::Change change;

    while (changeSlots.takeOldest (queueHead, change))
    {
        // Handed over just before a command queued after it was carried out:
        // that newer change of the program's stands.
        if (! change.fromUnit && lastChangeQueued[(size_t) change.slot].load() > change.sequence
            && lastChangeQueued[(size_t) change.slot].load() < queueHead)
            continue;

        command = commandFor (change);
        changeInProgress = command;
        fromQueue = false;
        return true;
    }

    if (commandQueue.empty())
        return false;

    command = commandQueue.front();
    fromQueue = true;
    return true;
}

ControlCommand HidControlThread::commandFor (const ChangeSlots::Change& change)
{
    if (change.slot == ChangeSlots::modeSlot)
        return { CommandKind::setControl, ControlMap::dualMonoButton + change.value, (float) ControlMap::buttonPress, 0, {}, change.sequence, change.fromUnit };

    return { CommandKind::setControl, change.slot, (float) change.value, 0, {}, change.sequence, change.fromUnit };
}

void HidControlThread::carryOut (const ControlCommand& command)
{
    switch (command.kind)
    {
        case CommandKind::disconnect:
            closeDevice();
            break;

        case CommandKind::connect:
            connectToDevice (command.text);
            break;

        case CommandKind::restoreHardwareState:
            if (device.isOpen())
                postStateSnapshot();
            break;

        case CommandKind::setControl:
        case CommandKind::setBrightness:
        case CommandKind::sendCurrentValue:
            // What the unit reported before this write decides what is written.
            takeArrivedReports();

            if (! device.isOpen())
                break;

            if (command.kind == CommandKind::sendCurrentValue)
                sendCurrentValue (command);
            else
                sendWithEchoSuppression (command);

            break;
    }
}

void HidControlThread::sendCurrentValue (const ControlCommand& command)
{
    const auto mode = currentMode();
    auto resolved = command;
    resolved.kind = CommandKind::setControl;

    if (command.control == ControlMap::dualMonoButton)
    {
        resolved.control = ControlMap::dualMonoButton + mode;
        resolved.value = (float) ControlMap::buttonPress;
    }
    else
    {
        resolved.value = (float) currentDeviceValue (command.control);
    }

    sendWithEchoSuppression (resolved);
}

void HidControlThread::sendWithEchoSuppression (const ControlCommand& command)
{
    if (command.control < 0 || command.control > 0xff || std::isnan (command.value))
        return;

    const auto isBrightness = command.kind == CommandKind::setBrightness || command.control == ControlMap::brightnessControl;
    const auto limit = isBrightness ? ControlMap::maxBrightness : ControlMap::maxDeviceValue;
    const auto value = (int) juce::jlimit (0.0f, (float) limit, command.value);

    if (echoFilter.consumeEcho (command.control, value))
        return;

    // The newest change wins: the unit's own, made after this was queued, stays;
    // a newer one of the program's goes instead of this one.
    if (reportedSince (command.control, command) || supersededByChange (command))
        return;

    // In Stereo the unit's right channel follows its left; a right-channel
    // value queued before the mode changed is not written.
    if (isRightChannelControl (command.control) && currentMode() == (int) ParameterSet::Mode::stereo)
        return;

    echoFilter.valueWritten (command.control);
    device.writeReport ((juce::uint8) command.control, (juce::uint8) value);

    if (slotOf (command.control) == ControlMap::numChannelControls && value != 0)
        unitMode = command.control - ControlMap::dualMonoButton;

    if (options.pauseAfterBulkWrites)
        pauseAfterWrite (command.delayMs);
}

//==============================================================================
void HidControlThread::connectToDevice (const juce::String& deviceName)
{
    juce::StringArray words;
    words.addTokens (deviceName, " ", "\"");
    const auto key = words.size() >= 2 ? words[1] : juce::String();

    if (key.isEmpty())
        return;

    DeviceInfo entry;

    {
        const juce::ScopedLock sl (deviceListLock);
        auto found = std::find_if (deviceList.begin(), deviceList.end(), [&key] (const DeviceInfo& info) { return info.serial == key; });

        if (found == deviceList.end())
            return;

        entry = *found;
    }

    if (device.isOpen())
    {
        if (device.getSerialNumber() == entry.serial)
            return;

        closeDevice();
    }

    const auto opened = device.openDevice (entry);

    {
        const juce::ScopedLock sl (queueLock);
        connectionProblem = opened ? juce::String() : "Cannot open " + deviceName + ": " + device.getOpenError();

        if (opened)
            currentSerial = entry.serial;
    }

    if (! opened)
        return;

    if (options.startThread)
        reader.start();

    requestVersion();
    requestState();
}

void HidControlThread::closeDevice()
{
    // The name goes first: whoever sees the unit closed sees no name either.
    {
        const juce::ScopedLock sl (queueLock);
        currentSerial = {};
    }

    // The reader uses the unit's handle: it stops before the handle goes.
    reader.stop();
    device.closeDevice();
    hasStateSnapshot = false;
    unitMode = -1;
    consecutiveFailedReads = 0;
    echoFilter.reset();
}

void HidControlThread::requestState()
{
    if (! device.isOpen())
        return;

    device.writeReport (HidDevice::requestSelector, HidDevice::stateRequest);

    HidDevice::Report answer {};

    // Only a complete answer replaces the snapshot: a short one would restore zeros.
    if (awaitAnswer (answer, reportSize))
    {
        stateSnapshot = answer;
        hasStateSnapshot = true;

        for (int mode = ControlMap::midSideButton; mode >= ControlMap::dualMonoButton; --mode)
        {
            if (answer[(size_t) mode] != 0)
            {
                unitMode = mode - ControlMap::dualMonoButton;
                break;
            }
        }
    }
}

HidReportReader::Entry HidControlThread::nextReport (int timeoutMs)
{
    HidReportReader::Entry entry;

    if (! reader.isReading())
    {
        entry.result = device.readReport (entry.report, timeoutMs);
        entry.stamp = commandsQueued.load();

        // A read that returns nothing has still reached the unit.
        consecutiveFailedReads = entry.result.outcome == HidDevice::ReadOutcome::failed ? consecutiveFailedReads + 1 : 0;
        entry.failuresInARow = consecutiveFailedReads;
        return entry;
    }

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (auto waited = false;; waited = true)
    {
        if (reader.take (entry))
            return entry;

        const auto now = juce::Time::getMillisecondCounter();

        // The event is signalled by the reader, by a queued command and by
        // stopping. Without a deadline one wake is enough: if no report came,
        // a command or the stop did, and the caller must see it at once.
        if (timeoutMs < 0 ? waited : now >= deadline)
            return {};

        wake.wait (timeoutMs < 0 ? -1 : (int) (deadline - now));
    }
}

void HidControlThread::takeArrivedReports()
{
    while (device.isOpen())
    {
        const auto entry = nextReport (0);

        if (entry.result.outcome == HidDevice::ReadOutcome::nothing || ! handleReport (entry))
            return;
    }
}

bool HidControlThread::handleReport (const HidReportReader::Entry& entry)
{
    switch (entry.result.outcome)
    {
        case HidDevice::ReadOutcome::failed:
            if (entry.failuresInARow >= failedReadsBeforeClosing)
                closeDevice();

            return false;

        case HidDevice::ReadOutcome::controlChange:
            handleControlChange (entry.report[0], entry.report[1], entry.stamp);
            return true;

        case HidDevice::ReadOutcome::answer:
        case HidDevice::ReadOutcome::nothing:
            return true;
    }

    return true;
}

bool HidControlThread::awaitAnswer (HidDevice::Report& buffer, int minimumCount)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) options.answerTimeoutMs;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        const auto remaining = deadline > now ? (int) (deadline - now) : 0;
        const auto entry = nextReport (remaining);

        switch (entry.result.outcome)
        {
            case HidDevice::ReadOutcome::answer:
                if (entry.result.count >= minimumCount)
                {
                    buffer = entry.report;
                    return true;
                }
                break;

            case HidDevice::ReadOutcome::controlChange:
                handleControlChange (entry.report[0], entry.report[1], entry.stamp);
                break;

            case HidDevice::ReadOutcome::failed:
                return false;

            case HidDevice::ReadOutcome::nothing:
                break;
        }

        if (remaining == 0)
            return false;
    }
}

void HidControlThread::requestVersion()
{
    device.writeReport (HidDevice::requestSelector, HidDevice::versionRequest);

    HidDevice::Report answer {};
    FirmwareVersion received;

    if (awaitAnswer (answer, HidDevice::versionAnswerCount))
        received = { answer[0], answer[1], answer[2] };

    device.setFirmwareVersion (received);
}

bool HidControlThread::pollDevice (int timeoutMs)
{
    return handleReport (nextReport (timeoutMs));
}

void HidControlThread::handleControlChange (juce::uint8 controlNumber, juce::uint8 deviceValue, juce::uint64 stamp)
{
    int control = controlNumber;

    // The report means what it meant in the mode the unit was in, which a
    // mode change queued on screen has not reached yet.
    const auto modeOfUnit = unitMode >= 0 ? unitMode : currentMode();

    if (modeOfUnit == (int) ParameterSet::Mode::stereo && isRightChannelControl (control))
        control = ControlMap::getCounterpartControlNumber (control);

    const auto slot = slotOf (control);

    // A change the program queued after this report arrived is newer: it
    // goes to the unit, and the screen keeps it.
    if (slot >= 0 && changedSince (slot, stamp))
        return;

    // A report that changes nothing brings no echo; remembered, it would
    // swallow a real change back to this value from the screen.
    if (control >= ControlMap::dualMonoButton && control <= ControlMap::midSideButton)
    {
        if (deviceValue != 0)
            unitMode = control - ControlMap::dualMonoButton;

        if (deviceValue == 0 || ! applyModeChange (control - ControlMap::dualMonoButton))
            return;
    }
    else if (control < ControlMap::numChannelControls)
    {
        if (! applyControlChange (control, deviceValue))
            return;
    }
    // Higher numbers are not controls the unit reports; they are only remembered.

    if (slot >= 0)
        lastReportStamp[(size_t) slot] = stamp;

    echoFilter.reportReceived (control, deviceValue);
}

bool HidControlThread::changedSince (int slot, juce::uint64 stamp) const
{
    return lastChangeQueued[(size_t) slot].load() > stamp;
}

bool HidControlThread::supersededByChange (const ControlCommand& command) const
{
    const auto slot = slotOf (command.control);

    // A mode button's release chooses no mode.
    if (slot < 0 || command.kind != CommandKind::setControl || (slot == ChangeSlots::modeSlot && command.value == 0.0f))
        return false;

    return changeSlots.waitingSequence (slot) > command.sequence;
}

bool HidControlThread::reportedSince (int control, const ControlCommand& command) const
{
    const auto slot = slotOf (control);
    return slot >= 0 && lastReportStamp[(size_t) slot] >= command.sequence;
}

bool HidControlThread::applyControlChange (int controlNumber, int deviceValue)
{
    const auto& id = ControlMap::controlIdList()[controlNumber];
    auto* parameter = parameters.getParameter (id);

    if (parameter == nullptr)
        return false;

    const auto& range = parameter->getNormalisableRange();
    const auto real = ControlMap::fromDeviceValue (controlNumber, deviceValue, range.start, range.end);
    const auto pending = echoFilter.pendingValue (controlNumber, appliedChanges.load());

    // Earlier changes may still be on their way to the parameter: the last one
    // posted is what the parameter is about to be.
    if (pending >= 0 ? pending == deviceValue : realValueOf (parameters, id) == real)
        return false;

    postChange (*parameter, parameter->convertTo0to1 (real));
    echoFilter.changePosted (controlNumber, deviceValue, postedChanges);
    return true;
}

bool HidControlThread::applyModeChange (int mode)
{
    auto* parameter = parameters.getParameter (ParameterSet::modeId);

    if (parameter == nullptr || mode == currentMode())
        return false;

    postChange (*parameter, parameter->convertTo0to1 ((float) mode));
    echoFilter.modePosted (mode, postedChanges);
    return true;
}

void HidControlThread::postChange (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    const auto number = ++postedChanges;

    // Made only while the link lives: the parameter goes with it.
    options.postToMessageThread (postedCalls.guard ([this, &parameter, normalisedValue, number]
    {
        const auto previous = unitChangeThread.exchange (juce::Thread::getCurrentThreadId());
        ParameterGesture::make (parameter, normalisedValue);
        unitChangeThread = previous;
        appliedChanges = number;
    }));
}

void HidControlThread::postStateSnapshot()
{
    if (! hasStateSnapshot)
        return;

    // The tree is copied, compared and replaced on the message thread, where
    // every other change to it is made.
    options.postToMessageThread (postedCalls.guard ([&tree = parameters, snapshot = stateSnapshot]
    {
        applyStateSnapshot (tree, snapshot);
    }));
}

void HidControlThread::applyStateSnapshot (juce::AudioProcessorValueTreeState& tree, const HidDevice::Report& snapshot)
{
    auto state = tree.copyState();

    // One pass over the parameters' nodes, each id looked up once.
    for (auto node : state)
    {
        const auto id = node.getProperty ("id").toString();
        const auto found = ControlMap::controlNumberTable().find (id);

        if (found == ControlMap::controlNumberTable().end() || found->second >= ControlMap::dualMonoButton)
            continue;

        auto* parameter = tree.getParameter (id);

        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        // The value the parameter will take: a switch the unit answers as half
        // on is on, and the saved state must say so too.
        const auto real = range.snapToLegalValue (ControlMap::fromDeviceValue (found->second, snapshot[(size_t) found->second], range.start, range.end));

        if (realValueOf (tree, id) != real)
            node.setProperty ("value", juce::String (real), nullptr);
    }

    // Several mode flags set: the last one wins.
    for (auto i = ControlMap::numControls - 1; i >= ControlMap::dualMonoButton; --i)
    {
        if (snapshot[(size_t) i] != 0)
        {
            state.getChildWithProperty ("id", ParameterSet::modeId).setProperty ("value", juce::String (i - ControlMap::dualMonoButton), nullptr);
            break;
        }
    }

    StateReplacement::replace (tree, state);
}

int HidControlThread::currentMode() const
{
    // Reports that follow a mode button belong to the new mode, which may not
    // have reached the parameter yet.
    const auto pending = echoFilter.pendingMode (appliedChanges.load());

    if (pending >= 0)
        return pending;

    const auto numModes = ParameterSet::modeChoices().size();
    return juce::jlimit (0, numModes - 1, (int) realValueOf (parameters, ParameterSet::modeId));
}

int HidControlThread::currentDeviceValue (int controlNumber) const
{
    const auto pending = echoFilter.pendingValue (controlNumber, appliedChanges.load());

    if (pending >= 0)
        return pending;

    const auto& id = ControlMap::controlIdList()[controlNumber];
    return ControlMap::toDeviceValue (id, realValueOf (parameters, id), parameters);
}
