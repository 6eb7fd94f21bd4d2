#pragma once

#include "HistorySteps.h"
#include "LifetimeGuard.h"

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
    among them is no mode press of the user's. What they install is the newest
    change: what is still on its way to the parameters (the right channel's
    copy after a mode press) lands first, and a turn the unit reported before
    gives way to them. A change of A, B or of which one is shown that moves no
    parameter is told to the host as a change of the plug-in's state.

    Listeners hear of a change at once, on the message thread. A host may
    destroy the processor on a thread of its own: that waits for an update of
    the history running on the message thread.

    Message thread, except where a function says otherwise.
*/
class SettingsHistory : public juce::ChangeBroadcaster,
                        private juce::AudioProcessorParameter::Listener
{
public:
    using Settings = HistorySteps::Settings;

    /** What the history asks of the program around it. */
    struct Hooks
    {
        /** Whether the change being made on this thread is the unit's own. */
        std::function<bool()> isUnitChange;
        /** Makes the changes still on their way to the parameters now, so that
            they come before what the history installs. Message thread.
        */
        std::function<void()> finishPendingChanges;
        /** The settings about to be installed are newer than every change the
            unit has reported so far: those not yet applied give way. Message thread.
        */
        std::function<void()> supersedeUnitChanges;
    };

    SettingsHistory (juce::AudioProcessorValueTreeState& parameters, Hooks hooks);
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
    /** Installs a state as one step, which undo takes back: the settings it
        holds are shown; a compare node in it sets the setting not shown and
        which one is shown, and without one they stay as they were. Values
        are made safe first; a setting the state leaves out goes to its
        default, as in a state a host loads. Nodes other than the settings
        are not read.
    */
    void installState (const juce::ValueTree& state);

    //==============================================================================
    static constexpr const char* compareType = "COMPARE";
    static constexpr const char* showingProperty = "showing";

    /** Adds the setting not shown, and which one is shown, to a state about to
        be saved. Any thread.
    */
    void writeCompare (juce::ValueTree& state) const;

    /** Takes them from a state a host just installed: the setting not shown
        is the state's (made safe first), or, for a state without one, the
        settings now shown. The history starts afresh; on another thread it
        does so before the next change it makes. Any thread.
    */
    void readCompare (const juce::ValueTree& state);

private:
    /** Whether the calling thread is the message thread; without a lock once a thread has been seen. */
    bool isMessageThread() const noexcept;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    /** Has update run on the message thread soon; once, however often it is asked for meanwhile. */
    void postUpdate();
    void update();

    Settings current() const;
    /** The parameters' real values; any thread. */
    Settings::Values shownValues() const;
    void commitOpenStep();
    /** Runs an undo, redo, switch, copy or install as the newest change, with
        no state coming in from a host's thread meanwhile.
    */
    void asNewestChange (const std::function<void()>& change);
    void takeInstalledState();
    void perform (const Settings& target);
    void apply (const Settings& target);
    /** Settles the compared setting as saved states read it, and tells the host when it changed. */
    void setCompared (const Settings& settings);
    /** The values of the node's parameter children, made safe; missing ones from missing. */
    Settings::Values readValues (const juce::ValueTree& node, const Settings::Values& missing) const;
    void startAfresh();

    juce::AudioProcessorValueTreeState& parameters;
    const Hooks hooks;
    std::array<juce::RangedAudioParameter*, ParameterSet::numParameters> parameterList {};

    HistorySteps steps;

    /** The settings as of the last step, on the message thread. */
    Settings recorded;
    bool stepOpen = false;
    HistorySteps::Origin openOrigin = HistorySteps::Origin::program;
    int openControl = -1;
    int openGestures = 0;
    bool applying = false;

    /** The last message thread and the last other thread that changed a parameter. */
    mutable std::atomic<juce::Thread::ThreadID> knownMessageThread { nullptr };
    mutable std::atomic<juce::Thread::ThreadID> knownOtherThread { nullptr };
    /** Set when a thread other than the message thread changed a parameter. */
    std::atomic<bool> changedElsewhere { false };
    /** Set when a state was installed, from any thread: the history starts afresh. */
    std::atomic<bool> stateInstalled { false };

    /** Ends the updates posted to the message thread when the history goes. */
    LifetimeGuard updates;
    std::atomic<bool> updatePosted { false };

    /** The setting not shown and which one is shown, as saved states read them. */
    mutable juce::SpinLock compareLock;
    Settings::Values savedOther {};
    bool savedShowingB = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsHistory)
};
