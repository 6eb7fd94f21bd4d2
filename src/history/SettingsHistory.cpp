/*
 * Turns parameter changes into undo steps and keeps the two settings A and B, one of them in the
 * parameters. A change on the message thread opens a step; a posted update or the next command
 * closes it by comparing recorded, the settings after the last step, with the live values.
 * Commands run through asNewestChange, and those that change settings write them with apply, which
 * mutes the listener callbacks. Other threads only set flags and use savedOther and savedShowingB,
 * the copy of the compared setting guarded by compareLock.
 */
#include "SettingsHistory.h"

#include "ParameterGesture.h"
#include "StateReplacement.h"
#include "StateSanitiser.h"

namespace
{
    const int modeIndex = ParameterSet::allIds().indexOf (ParameterSet::modeId);
}

SettingsHistory::SettingsHistory (juce::AudioProcessorValueTreeState& parameterTree, Hooks hooksToUse)
    : parameters (parameterTree),
      hooks (std::move (hooksToUse))
{
    const auto& ids = ParameterSet::allIds();

    for (int i = 0; i < ids.size(); ++i)
    {
        auto* parameter = parameters.getParameter (ids[i]);
        // The listener callbacks index the arrays by parameterIndex, so the order of the ids and
        // of the processor's parameters has to agree.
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
    updates.end();

    for (auto* parameter : parameterList)
        parameter->removeListener (this);
}

SettingsHistory::Settings SettingsHistory::current() const
{
    auto settings = recorded;
    settings.shown = shownValues();
    return settings;
}

SettingsHistory::Settings::Values SettingsHistory::shownValues() const
{
    Settings::Values values;

    for (size_t i = 0; i < parameterList.size(); ++i)
        values[i] = parameterList[i]->convertFrom0to1 (parameterList[i]->getValue());

    return values;
}

//==============================================================================
bool SettingsHistory::isMessageThread() const noexcept
{
    // The framework's own check takes a lock, which a host's audio thread must
    // not: each thread is asked once, then known.
    const auto thread = juce::Thread::getCurrentThreadId();

    if (thread == knownMessageThread.load())
        return true;

    if (thread == knownOtherThread.load())
        return false;

    const auto isMessage = juce::MessageManager::existsAndIsCurrentThread();
    (isMessage ? knownMessageThread : knownOtherThread).store (thread);
    return isMessage;
}

void SettingsHistory::parameterValueChanged (int parameterIndex, float)
{
    // A host's automation on its audio thread: nothing but a flag here.
    if (! isMessageThread())
    {
        changedElsewhere = true;
        return;
    }

    // apply and followLastStep record their own result, so their parameter changes open no step.
    if (applying)
        return;

    const auto origin = hooks.isUnitChange != nullptr && hooks.isUnitChange() ? HistorySteps::Origin::unit
                                                                              : HistorySteps::Origin::program;

    if (! stepOpen)
    {
        // What other threads changed since the last step is no part of this one.
        if (changedElsewhere.exchange (false))
        {
            // The rest of recorded catches up with the live values, but this parameter keeps its
            // old one. If automation moved parameter 3 from 0.2 to 0.8 and the user now moves
            // parameter 5, undo takes back 5 and leaves 3 at 0.8.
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
        // With several parameters or mixed origins, the step is no longer one knob's turn, and
        // later turns cannot join it.
        if (openControl != parameterIndex)
            openControl = -1;

        if (origin != openOrigin)
            openOrigin = HistorySteps::Origin::program;
    }

    // The step ends with the message that made it, or with the last gesture.
    if (openGestures == 0)
        postUpdate();
}

void SettingsHistory::parameterGestureChanged (int, bool gestureIsStarting)
{
    if (! isMessageThread() || applying)
        return;

    // Gestures may overlap, for example with two parameters held at once: the step stays open
    // until the count is back at 0.
    if (gestureIsStarting)
        ++openGestures;
    else if (openGestures > 0 && --openGestures == 0 && stepOpen)
        postUpdate();
}

void SettingsHistory::postUpdate()
{
    // One message serves any number of changes. The flag is cleared before update runs, so a
    // change that comes during it posts another.
    if (! updatePosted.exchange (true))
        juce::MessageManager::callAsync (updates.guard ([this]
        {
            updatePosted = false;
            update();
        }));
}

void SettingsHistory::update()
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
    // Set before the message, so that listeners called from it see the finished step.
    recorded = after;
    sendSynchronousChangeMessage();
}

void SettingsHistory::startAfresh()
{
    {
        // readCompare may be writing this pair on another thread; the lock keeps the two values of
        // one state together.
        const juce::SpinLock::ScopedLockType lock (compareLock);
        recorded.other = savedOther;
        recorded.showingB = savedShowingB;
    }

    recorded.shown = current().shown;
    stepOpen = false;
    changedElsewhere = false;
    steps.clear();
    sendSynchronousChangeMessage();
}

//==============================================================================
void SettingsHistory::asNewestChange (const std::function<void()>& change)
{
    if (hooks.finishPendingChanges != nullptr)
        hooks.finishPendingChanges();

    // Held like a state load: a host's load on its own thread comes wholly
    // before or after, never between reading the settings and changing them.
    StateReplacement::change (parameters, [&]
    {
        // The order matters: an installed state drops the open step, otherwise that step is closed
        // and becomes the newest. An undo in the middle of a drag therefore takes back the drag so
        // far.
        takeInstalledState();
        commitOpenStep();
        change();
    });
}

void SettingsHistory::takeInstalledState()
{
    // A host installed a state on its own thread, and the update that starts
    // the history afresh has not run yet: it must come before this change.
    if (stateInstalled.exchange (false))
        startAfresh();
}

bool SettingsHistory::undo()
{
    auto undone = false;

    asNewestChange ([&]
    {
        if (const auto target = steps.undo())
        {
            // apply and not perform: moving through the history adds no step.
            apply (*target);
            undone = true;
        }
    });

    return undone;
}

bool SettingsHistory::redo()
{
    auto redone = false;

    asNewestChange ([&]
    {
        if (const auto target = steps.redo())
        {
            apply (*target);
            redone = true;
        }
    });

    return redone;
}

void SettingsHistory::perform (const Settings& target)
{
    const auto before = current();
    apply (target);
    // recorded and not target: apply has read the parameters back, and these are the values the
    // next step starts from.
    steps.add (before, recorded, HistorySteps::Origin::program, -1, juce::Time::getMillisecondCounterHiRes());
}

void SettingsHistory::apply (const Settings& target)
{
    // Reported by the unit before this and not yet applied: this is newer.
    if (hooks.supersedeUnitChanges != nullptr)
        hooks.supersedeUnitChanges();

    // As a state load: the values that differ go to the unit once all are in.
    {
        // Mutes the listener callbacks, gestures included; otherwise the values written here would
        // open a step of their own.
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
    }

    setCompared (target);
    recorded = target;
    // The conversion to 0..1 and back can round, so recorded takes what the parameters now say.
    // Otherwise commitOpenStep could find a difference nobody made.
    recorded.shown = current().shown;
    sendSynchronousChangeMessage();
}

void SettingsHistory::setCompared (const Settings& settings)
{
    bool changed;

    {
        const juce::SpinLock::ScopedLockType lock (compareLock);
        // Compared under the lock but reported after it: a host that answers by saving its state
        // may reach writeCompare, and one thread cannot take a SpinLock twice.
        changed = savedOther != settings.other || savedShowingB != settings.showingB;
        savedOther = settings.other;
        savedShowingB = settings.showingB;
    }

    // No parameter tells the host (or the session saver) about this change.
    if (changed)
        parameters.processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

//==============================================================================
void SettingsHistory::showSetting (bool b)
{
    asNewestChange ([&]
    {
        if (b == recorded.showingB)
            return;

        // With 0.3 shown in A and 0.7 in B, the swap shows 0.7 and keeps 0.3 as the other setting.
        // The live values are taken, so edits made to A return with it.
        auto target = current();
        std::swap (target.shown, target.other);
        target.showingB = b;
        perform (target);
    });
}

void SettingsHistory::copyAToB()
{
    asNewestChange ([&]
    {
        auto target = current();

        // With B shown, A is the other setting and its values go to the parameters. With A shown,
        // only the other setting changes, which is still a step to undo.
        if (target.showingB)
            target.shown = target.other;
        else
            target.other = target.shown;

        if (target != current())
            perform (target);
    });
}

void SettingsHistory::copyBToA()
{
    asNewestChange ([&]
    {
        auto target = current();

        // The mirror of copyAToB: with B shown the parameters stay as they are, with A shown they
        // take B's values.
        if (target.showingB)
            target.other = target.shown;
        else
            target.shown = target.other;

        if (target != current())
            perform (target);
    });
}

void SettingsHistory::installState (const juce::ValueTree& state)
{
    asNewestChange ([&]
    {
        auto target = current();
        const auto& ids = ParameterSet::allIds();

        // A value the state leaves out goes to its default, as in a state a host loads.
        Settings::Values defaults;

        for (int i = 0; i < ids.size(); ++i)
        {
            const auto& parameter = *parameterList[(size_t) i];
            defaults[(size_t) i] = parameter.convertFrom0to1 (parameter.getDefaultValue());
        }

        auto shown = state.createCopy();
        StateSanitiser::makeSafe (shown, parameters);
        target.shown = readValues (shown, defaults);

        auto compare = state.getChildWithName (compareType).createCopy();

        // A state without this node leaves the other setting and the switch as they are.
        if (compare.isValid())
        {
            StateSanitiser::makeSafe (compare, parameters);
            // A value missing here falls back to the one just read for the shown setting, not to
            // the default.
            target.other = readValues (compare, target.shown);
            target.showingB = compare.getProperty (showingProperty).toString() == "B";
        }

        // Added as a step, so it can be undone, unlike a state that comes through readCompare,
        // which empties the history.
        if (target != current())
            perform (target);
    });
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
    // Changes that follow a mode change belong to it, so one undo takes back both. If the last
    // step left the mode alone, they go into recorded without a step.
    const auto followsModeChange = before != nullptr
                                   && before->shown[(size_t) modeIndex] != after.shown[(size_t) modeIndex];

    if (followsModeChange)
        steps.amendLast (after);

    // Also needed when nothing was amended, or the next step would contain these changes.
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

    // Replaces the node of an earlier save, so the state does not collect several.
    state.removeChild (state.getChildWithName (compareType), nullptr);
    state.appendChild (node, nullptr);
}

SettingsHistory::Settings::Values SettingsHistory::readValues (const juce::ValueTree& node, const Settings::Values& missing) const
{
    Settings::Values values;
    const auto& ids = ParameterSet::allIds();

    for (int i = 0; i < ids.size(); ++i)
    {
        const auto& parameter = *parameterList[(size_t) i];
        const auto value = node.getChildWithProperty ("id", ids[i]).getProperty ("value");
        // Void means that the id or its value is absent. A value that is present is brought to a
        // legal one of the parameter's range.
        values[(size_t) i] = value.isVoid() ? missing[(size_t) i]
                                            : parameter.getNormalisableRange().snapToLegalValue ((float) value);
    }

    return values;
}

void SettingsHistory::readCompare (const juce::ValueTree& state)
{
    // The fallback below reads the live parameters, so the state's shown values have to be in them
    // before this is called.
    auto node = state.getChildWithName (compareType).createCopy();
    StateSanitiser::makeSafe (node, parameters);

    // Missing from the state (one saved before A and B): B is A.
    const auto other = readValues (node, shownValues());

    {
        const juce::SpinLock::ScopedLockType lock (compareLock);
        savedOther = other;
        savedShowingB = node.getProperty (showingProperty).toString() == "B";
    }

    if (isMessageThread())
    {
        stateInstalled = false;
        startAfresh();
    }
    else
    {
        // Set before posting, so that an update already on its way finds the flag too. The steps
        // and recorded are left to the message thread.
        stateInstalled = true;
        postUpdate();
    }
}
