/*
 * Turns text into parameter values and back for the command line, leaving the parsing and the unit
 * texts to TypedValue and adding the refusals.
 */
#include "ValueText.h"

#include "ParameterSet.h"
#include "TypedValue.h"

ValueText::Reading ValueText::read (const juce::String& id, const juce::String& text)
{
    if (! isKnownId (id))
        return { std::nullopt, "unknown parameter \"" + id + "\"" };

    // The id is checked first, so a problem reported from here on is about the text.
    const auto reading = TypedValue::read (id, text);

    // A script learns of a number beyond the range rather than sending the unit the range's end.
    if (! reading.value.has_value() || reading.outsideRange)
        return { std::nullopt, id + ": \"" + text + "\" " + reading.problem };

    return { reading.value, {} };
}

juce::String ValueText::show (const juce::RangedAudioParameter& parameter)
{
    const auto id = parameter.getParameterID();

    if (id == ParameterSet::modeId)
        return parameter.getCurrentValueAsText();

    const auto* control = TypedValue::findChannelControl (id);

    if (control == nullptr)
        return parameter.getCurrentValueAsText();

    // getValue is normalised to 0 to 1, so 0.5 and above picks the second text.
    if (control->kind == ParameterSet::ControlKind::toggle)
        return TypedValue::switchTexts()[parameter.getValue() >= 0.5f ? 1 : 0];

    return parameter.getCurrentValueAsText() + TypedValue::unitSuffix (*control);
}

bool ValueText::isKnownId (const juce::String& id)
{
    return ParameterSet::allIds().contains (id);
}
