/*
 * Puts queued commands and single changes into one order by numbering both from one counter,
 * although only the queue is under a lock. Producers number an item, store it, then post the wake
 * signal. takeNext picks the lower number, and the item still shows in waitingCommands until
 * finishTaken drops it. write lets the router handle arrived reports first, since they can change
 * the mode, the current values or whether the device is open, and only then decides whether a
 * value goes out.
 */
#include "PacedWriter.h"

#include <limits>

namespace
{
    // The unit needs the whole pause between bulk writes; a millisecond counter
    // could cut it short by almost a millisecond.
    void pauseAfterWrite (int delayMs)
    {
        // The end is fixed once, so sleeps that run long or return early do not add up; a delay of
        // 0 returns at once.
        const auto end = juce::Time::getMillisecondCounterHiRes() + delayMs;

        for (;;)
        {
            const auto remaining = end - juce::Time::getMillisecondCounterHiRes();

            if (remaining <= 0.0)
                return;

            // Rounded up: with 0.3 ms left it sleeps 1 ms, where a truncated 0 would spin.
            juce::Thread::sleep (juce::jmax (1, (int) std::ceil (remaining)));
        }
    }
}

PacedWriter::PacedWriter (juce::CriticalSection& lock, WakeSignal& wakeToUse, HidDevice& deviceToWrite,
                          EchoFilter& filter, ReportRouter& routerToUse, bool pause)
    : queueLock (lock),
      wake (wakeToUse),
      device (deviceToWrite),
      echoFilter (filter),
      router (routerToUse),
      pauseAfterBulkWrites (pause)
{
}

//==============================================================================
void PacedWriter::handOver (ChangeSlots::Change change) noexcept
{
    change.sequence = ++queuedCount;
    changeSlots.put (change);

    if (! change.fromUnit)
        noteChangeQueued (change.slot, change.sequence);

    wake.post();
}

void PacedWriter::queue (const ControlCommand& command)
{
    {
        const juce::ScopedLock sl (queueLock);
        commandQueue.push_back (command);
        auto& queued = commandQueue.back();
        // Numbered under the lock, so the deque stays in ascending order and its front holds the
        // lowest number, which takeNext relies on.
        queued.sequence = ++queuedCount;

        if (queued.kind == CommandKind::setControl && ! queued.fromUnit)
            noteChangeQueued (ChangeSlots::slotOf (queued.control), queued.sequence);
    }

    wake.post();
}

void PacedWriter::noteChangeQueued (int slot, juce::uint64 sequence) noexcept
{
    if (! juce::isPositiveAndBelow (slot, ChangeSlots::numSlots))
        return;

    auto& last = lastChangeQueued[(size_t) slot];
    auto current = last.load();

    // Keeps the maximum when threads arrive out of order: after 7, a late 5 changes nothing. A
    // failed exchange reloads current, so the test is made afresh.
    while (current < sequence && ! last.compare_exchange_weak (current, sequence)) {}
}

std::vector<ControlCommand> PacedWriter::waitingCommands() const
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

    // The first entry keeps its place because it may be in progress: if command 7 is being carried
    // out when change 5 arrives, 7 stays ahead. An empty list has no second position to start
    // from.
    std::stable_sort (result.begin() + (result.empty() ? 0 : 1), result.end(),
                      [] (const ControlCommand& a, const ControlCommand& b) { return a.sequence < b.sequence; });
    return result;
}

bool PacedWriter::changedSince (int slot, juce::uint64 stamp) const noexcept
{
    // The slot must be in range, as it is not checked here. A change numbered 8 is not newer than
    // stamp 8, which already counted it.
    return lastChangeQueued[(size_t) slot].load() > stamp;
}

ControlCommand PacedWriter::commandFor (const ChangeSlots::Change& change)
{
    if (change.slot == ChangeSlots::modeSlot)
        return { CommandKind::setControl, ControlMap::dualMonoButton + change.value, (float) ControlMap::buttonPress, 0, {}, change.sequence, change.fromUnit };

    return { CommandKind::setControl, change.slot, (float) change.value, 0, {}, change.sequence, change.fromUnit };
}

//==============================================================================
bool PacedWriter::takeNext (ControlCommand& command)
{
    const juce::ScopedLock sl (queueLock);
    const auto queueHead = commandQueue.empty() ? std::numeric_limits<juce::uint64>::max() : commandQueue.front().sequence;
    ChangeSlots::Change change;

    // Say change 5 is taken and the slot's last number is 8. With the queue's head at 10, command
    // 8 has left the queue, so 5 is dropped; with the head at 6, 8 is still to come and 5 goes out
    // first.
    while (changeSlots.takeOldest (queueHead, change))
    {
        // Handed over just before a command queued after it was carried out:
        // that newer change of the program's stands.
        if (! change.fromUnit && lastChangeQueued[(size_t) change.slot].load() > change.sequence
            && lastChangeQueued[(size_t) change.slot].load() < queueHead)
            continue;

        command = commandFor (change);
        changeInProgress = command;
        takenFromQueue = false;
        return true;
    }

    if (commandQueue.empty())
        return false;

    // Copied, not popped: later commands join at the back, so the front is still this one when
    // finishTaken removes it.
    command = commandQueue.front();
    takenFromQueue = true;
    return true;
}

void PacedWriter::finishTaken()
{
    const juce::ScopedLock sl (queueLock);

    // Call once for each takeNext that returned true; popping an empty deque is undefined.
    if (takenFromQueue)
        commandQueue.pop_front();
    else
        changeInProgress.reset();
}

void PacedWriter::write (const ControlCommand& command)
{
    // What the unit reported before this write decides what is written.
    router.takeArrivedReports();

    if (! device.isOpen())
        return;

    if (command.kind == CommandKind::sendCurrentValue)
        sendCurrentValue (command);
    else
        sendWithEchoSuppression (command);
}

void PacedWriter::sendCurrentValue (const ControlCommand& command)
{
    // Mode and value are looked up now, not when the command was queued, but its number is kept
    // for the comparisons with newer changes.
    const auto mode = router.currentMode();
    auto resolved = command;
    resolved.kind = CommandKind::setControl;

    if (command.control == ControlMap::dualMonoButton)
    {
        resolved.control = ControlMap::dualMonoButton + mode;
        resolved.value = (float) ControlMap::buttonPress;
    }
    else
    {
        resolved.value = (float) router.currentDeviceValue (command.control);
    }

    sendWithEchoSuppression (resolved);
}

void PacedWriter::sendWithEchoSuppression (const ControlCommand& command)
{
    // The control number must fit one byte, as 256 would wrap to 0, and converting NaN to int is
    // undefined.
    if (command.control < 0 || command.control > 0xff || std::isnan (command.value))
        return;

    const auto isBrightness = command.kind == CommandKind::setBrightness || command.control == ControlMap::brightnessControl;
    const auto limit = isBrightness ? ControlMap::maxBrightness : ControlMap::maxDeviceValue;
    const auto value = (int) juce::jlimit (0.0f, (float) limit, command.value);

    if (! command.overrulesUnit && echoFilter.consumeEcho (command.control, value))
        return;

    // The newest change wins: the unit's own, made after this was queued, stays;
    // a newer one of the program's goes instead of this one.
    if (router.reportedSince (command.control, command) || supersededByChange (command))
        return;

    // In Stereo the unit's right channel follows its left; a right-channel
    // value queued before the mode changed is not written.
    if (ControlMap::isRightChannelControl (command.control) && router.currentMode() == (int) ParameterSet::Mode::stereo)
        return;

    echoFilter.valueWritten (command.control);
    device.writeReport ((juce::uint8) command.control, (juce::uint8) value);

    // Later reports are then read in the mode just written.
    if (ChangeSlots::slotOf (command.control) == ChangeSlots::modeSlot && value != 0)
        router.noteUnitMode (command.control - ControlMap::dualMonoButton);

    if (pauseAfterBulkWrites)
        pauseAfterWrite (command.delayMs);
}

bool PacedWriter::supersededByChange (const ControlCommand& command) const
{
    const auto slot = ChangeSlots::slotOf (command.control);

    // A mode button's release chooses no mode.
    if (slot < 0 || command.kind != CommandKind::setControl || (slot == ChangeSlots::modeSlot && command.value == 0.0f))
        return false;

    return changeSlots.waitingSequence (slot) > command.sequence;
}
