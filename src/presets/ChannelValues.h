#pragma once

#include "ParameterSet.h"

//==============================================================================
/**
    The values of one channel's 17 controls as text, exactly as the parameter
    state tree holds them, in preset order.

    A preset stores the controls by their base id (no "_left" or "_right"),
    so that a preset saved from one channel loads into either.
*/
struct ChannelValues
{
    static constexpr int numValues = ParameterSet::numChannelControls;

    /** The base ids in the order every preset operation walks them and a
        preset document lists them. */
    static const std::vector<const char*>& presetOrder();

    /** One text per entry of presetOrder(), at the same index. */
    std::array<juce::String, numValues> texts;

    /** The text for a base id; empty for an id that is not in presetOrder(). */
    juce::String get (juce::StringRef baseId) const;
};
