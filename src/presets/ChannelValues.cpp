/*
 * Looks up a control's text by finding its base id in the preset order, whose indices match those
 * of texts.
 */
#include "ChannelValues.h"

const std::vector<const char*>& ChannelValues::presetOrder()
{
    static const auto order = ParameterSet::prefixesBy (&ParameterSet::Positions::presetPosition);
    return order;
}

juce::String ChannelValues::get (juce::StringRef baseId) const
{
    for (size_t i = 0; i < presetOrder().size(); ++i)
        if (baseId == juce::StringRef (presetOrder()[i]))
            return texts[i];

    return {};
}
