/*
 * Wraps a parameter change in a begin and end gesture, either at once through make or later
 * through post, which queues a call to make on the message thread.
 */
#include "ParameterGesture.h"

void ParameterGesture::post (juce::RangedAudioParameter& parameter, float normalisedValue,
                             std::weak_ptr<const void> owner)
{
    // The parameter is captured by reference and the weak pointer keeps nothing alive, so owner
    // must be an object whose life covers the parameter's.
    juce::MessageManager::callAsync ([&parameter, normalisedValue, owner = std::move (owner)]
    {
        if (! owner.expired())
            make (parameter, normalisedValue);
    });
}

void ParameterGesture::make (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}
