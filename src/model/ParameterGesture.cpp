/*
 * Changes a parameter as one complete gesture, either at once with make or later on the message
 * thread with post, which calls make and then an optional follow-up.
 */
#include "ParameterGesture.h"

void ParameterGesture::post (juce::RangedAudioParameter& parameter, float normalisedValue,
                             std::weak_ptr<const void> owner, std::function<void()> afterwards)
{
    juce::MessageManager::callAsync ([&parameter, normalisedValue, owner = std::move (owner), afterwards = std::move (afterwards)]
    {
        // The parameter is captured by reference, so an expired owner means it may be gone too;
        // neither it nor the follow-up is touched then.
        if (owner.expired())
            return;

        make (parameter, normalisedValue);

        if (afterwards)
            afterwards();
    });
}

void ParameterGesture::make (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    // The begin and end calls let the host treat the change as one finished edit.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}
