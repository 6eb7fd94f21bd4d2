#pragma once

#include "HistorySteps.h"

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    The undo history of the settings, and the two settings A and B that the
    user compares.

    Every change made on the message thread is a step: all the changes made
    while one message is handled (a preset load, a command, the unit's state
    read back), or from the start to the end of a gesture (a knob's drag, a
    typed value, a mode press). Turns of the unit's own knobs are grouped per
    knob while it keeps moving. Changes on other threads (a host's automation
    and state loads) are no steps.

    Undo, redo and the A/B switch change the parameters as a state load does,
    so that only the values that differ go to the unit, paced, and a mode
    among them is no mode press of the user's.

    Message thread, except where a function says otherwise.
*/
class SettingsHistory : public juce::ChangeBroadcaster,
                        private juce::AudioProcessorParameter::Listener,
                        private juce::AsyncUpdater
{
public:
    using Settings = HistorySteps::Settings;

    /** isUnitChange tells whether the change being made on this thread is the unit's own. */
    SettingsHistory (juce::AudioProcessorValueTreeState& parameters, std::function<bool()> isUnitChange);
    ~SettingsHistory() override;

    //==============================================================================
    bool undo();
    bool redo();
    bool canUndo() const noexcept { return steps.canUndo() || stepOpen; }
    bool canRedo() const noexcept { return steps.canRedo() && ! stepOpen; }

    //==============================================================================
    /** Shows setting B, or A; the one shown keeps what it holds. */
    void showSetting (bool b);
    bool isShowingB() const noexcept { return recorded.showingB; }

    /** Makes B equal to A, or A equal to B. */
    void copyAToB();
    void copyBToA();

    //==============================================================================
    /** Makes changes that follow the last step, as the right channel's copy
        follows a mode change: they join that step rather than make their own.
        When the last step changed no mode they are no step.
    */
    void followLastStep (const std::function<void()>& changes);

    //==============================================================================
    static constexpr const char* compareType = "COMPARE";
    static constexpr const char* showingProperty = "showing";

    /** Adds the setting not shown, and which one is shown, to a state about to
        be saved. Any thread.
    */
    void writeCompare (juce::ValueTree& state) const;

    /** Takes them from a state just installed: the setting not shown is the
        state's (made safe first), or, for a state without one, the settings
        now shown. The history starts afresh. Any thread.
    */
    void readCompare (const juce::ValueTree& state);

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void handleAsyncUpdate() override;

    Settings current() const;
    void commitOpenStep();
    void perform (const Settings& target);
    void apply (const Settings& target);
    void startAfresh();

    juce::AudioProcessorValueTreeState& parameters;
    std::function<bool()> isUnitChange;
    std::array<juce::RangedAudioParameter*, ParameterSet::numParameters> parameterList {};

    HistorySteps steps;

    /** The settings as of the last step, on the message thread. */
    Settings recorded;
    bool stepOpen = false;
    HistorySteps::Origin openOrigin = HistorySteps::Origin::program;
    int openControl = -1;
    int openGestures = 0;
    bool applying = false;

    /** Set when a thread other than the message thread changed a parameter. */
    std::atomic<bool> changedElsewhere { false };
    /** Set when a state was installed, from any thread: the history starts afresh. */
    std::atomic<bool> stateInstalled { false };

    /** The setting not shown and which one is shown, as saved states read them. */
    mutable juce::SpinLock compareLock;
    Settings::Values savedOther {};
    bool savedShowingB = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsHistory)
};
