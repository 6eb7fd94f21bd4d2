#include "ReportRouter.h"
#include "ParameterGesture.h"

namespace
{
    // A handle whose reads keep failing belongs to a unit that was pulled out,
    // perhaps plugged back in since under a new handle. Closing it lets the
    // device watcher see the unit as not open and connect to it again.
    constexpr int failedReadsBeforeClosing = 5;
}

ReportRouter::ReportRouter (HidDevice& deviceToRead, HidReportReader& readerToUse, WakeSignal& wakeToUse,
                            EchoFilter& filter, juce::AudioProcessorValueTreeState& parametersToUse, Callbacks callbacksToUse)
    : device (deviceToRead),
      reader (readerToUse),
      wake (wakeToUse),
      echoFilter (filter),
      parameters (parametersToUse),
      callbacks (std::move (callbacksToUse))
{
}

//==============================================================================
HidReportReader::Entry ReportRouter::nextReport (int timeoutMs)
{
    HidReportReader::Entry entry;

    if (! reader.isReading())
    {
        entry.result = device.readReport (entry.report, timeoutMs);
        entry.stamp = callbacks.stampNow();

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

void ReportRouter::takeArrivedReports()
{
    while (device.isOpen())
    {
        const auto entry = nextReport (0);

        if (entry.result.outcome == HidDevice::ReadOutcome::nothing || ! handleReport (entry))
            return;
    }
}

bool ReportRouter::handleReport (const HidReportReader::Entry& entry)
{
    switch (entry.result.outcome)
    {
        case HidDevice::ReadOutcome::failed:
            if (entry.failuresInARow >= failedReadsBeforeClosing)
                callbacks.closeUnit();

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

void ReportRouter::handleControlChange (juce::uint8 controlNumber, juce::uint8 deviceValue, juce::uint64 stamp)
{
    int control = controlNumber;

    // The report means what it meant in the mode the unit was in, which a
    // mode change queued on screen has not reached yet.
    const auto modeOfUnit = unitMode >= 0 ? unitMode : currentMode();

    if (modeOfUnit == (int) ParameterSet::Mode::stereo && ControlMap::isRightChannelControl (control))
        control = ControlMap::getCounterpartControlNumber (control);

    const auto slot = ChangeSlots::slotOf (control);

    // A change the program queued after this report arrived is newer: it
    // goes to the unit, and the screen keeps it.
    if (slot >= 0 && callbacks.changedSince (slot, stamp))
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

//==============================================================================
bool ReportRouter::reportedSince (int control, const ControlCommand& command) const
{
    const auto slot = ChangeSlots::slotOf (control);
    return slot >= 0 && lastReportStamp[(size_t) slot] >= command.sequence;
}

int ReportRouter::currentMode() const
{
    // Reports that follow a mode button belong to the new mode, which may not
    // have reached the parameter yet.
    const auto pending = echoFilter.pendingMode (appliedChanges.load());

    if (pending >= 0)
        return pending;

    const auto numModes = ParameterSet::modeChoices().size();
    return juce::jlimit (0, numModes - 1, (int) ControlMap::realValueOf (parameters, ParameterSet::modeId));
}

int ReportRouter::currentDeviceValue (int controlNumber) const
{
    const auto pending = echoFilter.pendingValue (controlNumber, appliedChanges.load());

    if (pending >= 0)
        return pending;

    const auto& id = ControlMap::controlIdList()[controlNumber];
    return ControlMap::toDeviceValue (id, ControlMap::realValueOf (parameters, id), parameters);
}

void ReportRouter::unitClosed()
{
    unitMode = -1;
    consecutiveFailedReads = 0;
    echoFilter.reset();
}

bool ReportRouter::isApplyingUnitChangeOnThisThread() const noexcept
{
    return unitChangeThread.load() == juce::Thread::getCurrentThreadId();
}

//==============================================================================
bool ReportRouter::applyControlChange (int controlNumber, int deviceValue)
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
    if (pending >= 0 ? pending == deviceValue : ControlMap::realValueOf (parameters, id) == real)
        return false;

    postChange (controlNumber, *parameter, parameter->convertTo0to1 (real));
    echoFilter.changePosted (controlNumber, deviceValue, postedChanges.load());
    return true;
}

bool ReportRouter::applyModeChange (int mode)
{
    auto* parameter = parameters.getParameter (ParameterSet::modeId);

    if (parameter == nullptr || mode == currentMode())
        return false;

    postChange (ControlMap::dualMonoButton, *parameter, parameter->convertTo0to1 ((float) mode));
    echoFilter.modePosted (mode, postedChanges.load());
    return true;
}

void ReportRouter::postChange (int control, juce::RangedAudioParameter& parameter, float normalisedValue)
{
    const auto number = ++postedChanges;
    const auto slot = (size_t) ChangeSlots::slotOf (control);
    lastPostedFor[slot] = number;

    // Made only while the link lives: the parameter goes with it.
    callbacks.postToMessageThread ([this, control, slot, &parameter, normalisedValue, number]
    {
        if (number <= supersededChanges.load())
        {
            appliedChanges = number;

            // The unit holds the value it reported and goes back to the
            // screen's, once: a later change of the control posted since is
            // either applied or brings it back itself.
            if (lastPostedFor[slot].load() == number && callbacks.overruleUnit != nullptr)
                callbacks.overruleUnit (control, control == ControlMap::dualMonoButton && parameter.getValue() != normalisedValue);

            return;
        }

        const auto previous = unitChangeThread.exchange (juce::Thread::getCurrentThreadId());
        ParameterGesture::make (parameter, normalisedValue);
        unitChangeThread = previous;
        appliedChanges = number;
    });
}

void ReportRouter::supersedePostedChanges() noexcept
{
    const auto posted = postedChanges.load();
    auto marked = supersededChanges.load();

    while (marked < posted && ! supersededChanges.compare_exchange_weak (marked, posted)) {}
}
