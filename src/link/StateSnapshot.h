#pragma once

#include "HidDevice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

//==============================================================================
/**
    The whole state the open unit answered with on connection, kept for a
    restore that makes the parameters what the unit is set to. Kept and posted
    on the control thread; applied on the message thread.
*/
class StateSnapshot
{
public:
    /** postToMessageThread hands a call to the message thread, which runs it
        only while the link lives.
    */
    StateSnapshot (juce::AudioProcessorValueTreeState& parameters,
                   std::function<void (std::function<void()>)> postToMessageThread);

    /** Keeps the open unit's complete answer to the state request. */
    void keep (const HidDevice::Report& answer);

    /** Drops the kept state; the unit was closed. */
    void forget();

    /** Whether the open unit's answer is kept, so a restore never applies stale or empty data. */
    bool isKept() const noexcept { return kept; }

    /** Has the kept state replace the parameters' on the message thread; nothing when none is kept. */
    void postRestore();

    //==============================================================================
    /** The mode a state answer has the unit in; -1 when it sets no mode flag. */
    static int modeIn (const HidDevice::Report& snapshot);

    /** Makes the tree's values those of a state answer, in one replacement; on the message thread. */
    static void apply (juce::AudioProcessorValueTreeState& tree, const HidDevice::Report& snapshot);

private:
    juce::AudioProcessorValueTreeState& parameters;
    const std::function<void (std::function<void()>)> postToMessageThread;
    HidDevice::Report keptAnswer {};
    bool kept = false;

    JUCE_DECLARE_NON_COPYABLE (StateSnapshot)
};
