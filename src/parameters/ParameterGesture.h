#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

//==============================================================================
/**
    A parameter change made on the message thread as one change gesture, the
    way a host records a user's move. Threads other than the message thread
    post their changes through here.
*/
class ParameterGesture
{
public:
    /** Posts the change to the message thread. It is made only if owner still
        lives when the call runs (the parameter goes with it).
    */
    static void post (juce::RangedAudioParameter& parameter, float normalisedValue,
                      std::weak_ptr<const void> owner);

    /** Makes the change at once; call on the message thread. */
    static void make (juce::RangedAudioParameter& parameter, float normalisedValue);
};
