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
    static constexpr std::array<const char*, numValues> presetOrder {
        "gain_hi", "gain_input", "gain_lo", "gain_mid", "gain_output",
        "hi_cut", "hi", "lo_cut", "lo", "mid",
        "in_button", "ins_button",
        "lo_switch", "mid_switch", "hi_switch", "lo_cut_switch", "hi_cut_switch"
    };

    /** One text per entry of presetOrder, at the same index. */
    std::array<juce::String, numValues> texts;

    /** The text for a base id; empty for an id that is not in presetOrder. */
    juce::String get (juce::StringRef baseId) const;
};
