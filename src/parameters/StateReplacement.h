#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    Replaces a parameter tree's whole state: a saved state, a preset load, the
    settings read back from the unit.

    While the tree installs the new state it sets the parameters one by one,
    and each change reaches the parameter listeners like a user's. A processor
    that derives from Target is told when a replacement starts and ends, so
    that it can treat the new values as one state: a mode among them is not a
    user's mode change, and the values go to the unit once all of them are in.
*/
class StateReplacement
{
public:
    class Target
    {
    public:
        virtual ~Target() = default;

        virtual void stateReplacementStarted() = 0;
        virtual void stateReplacementFinished() = 0;
    };

    /** Installs newState with replaceState, telling the tree's processor if it is a Target. */
    static void replace (juce::AudioProcessorValueTreeState& tree, const juce::ValueTree& newState);

    /** Makes changes to the tree's parameters as one state, as replace does. */
    static void change (juce::AudioProcessorValueTreeState& tree, const std::function<void()>& changes);
};
