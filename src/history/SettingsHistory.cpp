#include "SettingsHistory.h"

#include "ParameterGesture.h"
#include "StateReplacement.h"
#include "StateSanitiser.h"

namespace
{
    bool onMessageThread()
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }

    const int modeIndex = ParameterSet::allIds().indexOf (ParameterSet::modeId);
}

SettingsHistory::SettingsHistory (juce::AudioProcessorValueTreeState& parameterTree, std::function<bool()> unitChange)
    : parameters (parameterTree),
      isUnitChange (std::move (unitChange))
{
    const auto& ids = ParameterSet::allIds();

    for (int i = 0; i < ids.size(); ++i)
    {
        auto* parameter = parameters.getParameter (ids[i]);
        jassert (parameter != nullptr && parameter->getParameterIndex() == i);
        parameterList[(size_t) i] = parameter;
        parameter->addListener (this);
    }

    recorded.shown = current().shown;
    recorded.other = recorded.shown;
    savedOther = recorded.shown;
}

SettingsHistory::~SettingsHistory()
{
    cancelPendingUpdate();

    for (auto* parameter : parameterList)
        parameter->removeListener (this);
}

SettingsHistory::Settings SettingsHistory::current() const
{
    auto settings = recorded;

    for (size_t i = 0; i < parameterList.size(); ++i)
        settings.shown[i] = parameterList[i]->convertFrom0to1 (parameterList[i]->getValue());

    return settings;
}

//==============================================================================
void SettingsHistory::parameterValueChanged (int parameterIndex, float)
{
    // A host's automation on its audio thread: nothing but a flag here.
    if (! onMessageThread())
    {
        changedElsewhere = true;
        return;
    }

    if (applying)
        return;

    const auto origin = isUnitChange != nullptr && isUnitChange() ? HistorySteps::Origin::unit
                                                                  : HistorySteps::Origin::program;

    if (! stepOpen)
    {
        // What other threads changed since the last step is no part of this one.
        if (changedElsewhere.exchange (false))
        {
            const auto before = recorded.shown[(size_t) parameterIndex];
            recorded.shown = current().shown;
            recorded.shown[(size_t) parameterIndex] = before;
        }

        stepOpen = true;
        openOrigin = origin;
        openControl = parameterIndex;
    }
    else
    {
        if (openControl != parameterIndex)
            openControl = -1;

        if (origin != openOrigin)
            openOrigin = HistorySteps::Origin::program;
    }

    // The step ends with the message that made it, or with the last gesture.
    if (openGestures == 0)
        triggerAsyncUpdate();
}

void SettingsHistory::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (! onMessageThread() || applying)
        return;

    if (gestureIsStarting)
        ++openGestures;
    else if (openGestures > 0 && --openGestures == 0 && stepOpen)
        triggerAsyncUpdate();
}

void SettingsHistory::handleAsyncUpdate()
{
    if (stateInstalled.exchange (false))
    {
        startAfresh();
        return;
    }

    if (openGestures == 0)
        commitOpenStep();
}

void SettingsHistory::commitOpenStep()
{
    if (! stepOpen)
        return;

    stepOpen = false;
    const auto after = current();

    if (after == recorded)
        return;

    steps.add (recorded, after, openOrigin, openControl, juce::Time::getMillisecondCounterHiRes());
    recorded = after;
    sendChangeMessage();
}

void SettingsHistory::startAfresh()
{
    {
        const juce::SpinLock::ScopedLockType lock (compareLock);
        recorded.other = savedOther;
        recorded.showingB = savedShowingB;
    }

    recorded.shown = current().shown;
    stepOpen = false;
    changedElsewhere = false;
    steps.clear();
    sendChangeMessage();
}

//==============================================================================
bool SettingsHistory::undo()
{
    commitOpenStep();
    const auto target = steps.undo();

    if (target.has_value())
        apply (*target);

    return target.has_value();
}

bool SettingsHistory::redo()
{
    commitOpenStep();
    const auto target = steps.redo();

    if (target.has_value())
        apply (*target);

    return target.has_value();
}

void SettingsHistory::perform (const Settings& target)
{
    commitOpenStep();
    const auto before = current();
    apply (target);
    steps.add (before, recorded, HistorySteps::Origin::program, -1, juce::Time::getMillisecondCounterHiRes());
}

void SettingsHistory::apply (const Settings& target)
{
    // As a state load: the values that differ go to the unit once all are in.
    const juce::ScopedValueSetter<bool> quiet (applying, true);

    StateReplacement::change (parameters, [&]
    {
        for (size_t i = 0; i < parameterList.size(); ++i)
        {
            auto& parameter = *parameterList[i];
            const auto normalised = parameter.convertTo0to1 (target.shown[i]);

            if (parameter.getValue() != normalised)
                ParameterGesture::make (parameter, normalised);
        }
    });

    {
        const juce::SpinLock::ScopedLockType lock (compareLock);
        savedOther = target.other;
        savedShowingB = target.showingB;
    }

    recorded = target;
    recorded.shown = current().shown;
    sendChangeMessage();
}

//==============================================================================
void SettingsHistory::showSetting (bool b)
{
    if (b == recorded.showingB)
        return;

    auto target = current();
    std::swap (target.shown, target.other);
    target.showingB = b;
    perform (target);
}

void SettingsHistory::copyAToB()
{
    auto target = current();

    if (target.showingB)
        target.shown = target.other;
    else
        target.other = target.shown;

    if (target != current())
        perform (target);
}

void SettingsHistory::copyBToA()
{
    auto target = current();

    if (target.showingB)
        target.other = target.shown;
    else
        target.shown = target.other;

    if (target != current())
        perform (target);
}

void SettingsHistory::followLastStep (const std::function<void()>& changes)
{
    // Still open: the changes simply join it.
    if (stepOpen)
    {
        changes();
        return;
    }

    {
        const juce::ScopedValueSetter<bool> quiet (applying, true);
        changes();
    }

    const auto* before = steps.lastBefore();
    const auto after = current();
    const auto followsModeChange = before != nullptr
                                   && before->shown[(size_t) modeIndex] != after.shown[(size_t) modeIndex];

    if (followsModeChange)
        steps.amendLast (after);

    recorded.shown = after.shown;
}

//==============================================================================
void SettingsHistory::writeCompare (juce::ValueTree& state) const
{
    Settings::Values other;
    bool showingB;

    {
        const juce::SpinLock::ScopedLockType lock (compareLock);
        other = savedOther;
        showingB = savedShowingB;
    }

    juce::ValueTree node (compareType);
    node.setProperty (showingProperty, showingB ? "B" : "A", nullptr);
    const auto& ids = ParameterSet::allIds();

    for (int i = 0; i < ids.size(); ++i)
    {
        juce::ValueTree parameter ("PARAM");
        parameter.setProperty ("id", ids[i], nullptr);
        parameter.setProperty ("value", other[(size_t) i], nullptr);
        node.appendChild (parameter, nullptr);
    }

    state.removeChild (state.getChildWithName (compareType), nullptr);
    state.appendChild (node, nullptr);
}

void SettingsHistory::readCompare (const juce::ValueTree& state)
{
    auto node = state.getChildWithName (compareType).createCopy();
    StateSanitiser::makeSafe (node, parameters);

    Settings::Values other;
    const auto& ids = ParameterSet::allIds();

    for (int i = 0; i < ids.size(); ++i)
    {
        auto& parameter = *parameterList[(size_t) i];
        const auto value = node.getChildWithProperty ("id", ids[i]).getProperty ("value");
        // Missing from the state (one saved before A and B): B is A.
        const auto real = value.isVoid() ? parameter.convertFrom0to1 (parameter.getValue()) : (float) value;
        other[(size_t) i] = parameter.getNormalisableRange().snapToLegalValue (real);
    }

    {
        const juce::SpinLock::ScopedLockType lock (compareLock);
        savedOther = other;
        savedShowingB = node.getProperty (showingProperty).toString() == "B";
    }

    if (onMessageThread())
    {
        cancelPendingUpdate();
        startAfresh();
    }
    else
    {
        stateInstalled = true;
        triggerAsyncUpdate();
    }
}
