#include "ValueText.h"

#include "ParameterSet.h"

namespace
{
    using ParameterSet::ChannelControl;
    using ParameterSet::ControlKind;

    // How close a typed number must come to a step to be that step: typed
    // decimals are not exact in binary.
    constexpr double stepTolerance = 1.0e-4;

    // Below this a bare number on a control shown in kHz is kilohertz, as the knob's box reads it.
    constexpr double lowestBareHertz = 1000.0;

    const ChannelControl* controlFor (const juce::String& id)
    {
        for (auto side : ParameterSet::sides)
        {
            const auto suffix = juce::String ("_") + ParameterSet::sideName (side);

            if (id.endsWith (suffix))
                return ParameterSet::findControl (id.dropLastCharacters (suffix.length()));
        }

        return nullptr;
    }

    // The unit the window's knob shows after the value, from the control's kind and text.
    juce::String unitSuffix (const ChannelControl& control)
    {
        if (control.kind == ControlKind::gain)
            return " dB";

        return control.valueText == ParameterSet::ValueText::kilohertz ? " kHz" : " Hz";
    }

    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    juce::String frequencyText (const ChannelControl& control, float hertz)
    {
        const auto kilohertz = control.valueText == ParameterSet::ValueText::kilohertz;
        return (kilohertz ? ParameterSet::kilohertzText (hertz, 0) : ParameterSet::hertzText (hertz, 0))
             + unitSuffix (control);
    }

    juce::String rangeText (const ChannelControl& control)
    {
        if (control.kind == ControlKind::frequency)
            return frequencyText (control, control.start) + " to " + frequencyText (control, control.end);

        return juce::String (control.start) + " to " + juce::String (control.end) + unitSuffix (control);
    }

    ValueText::Reading refuse (const juce::String& id, const juce::String& text, const juce::String& why)
    {
        return { std::nullopt, id + ": " + quoted (text) + " " + why };
    }

    ValueText::Reading readGain (const juce::String& id, const ChannelControl& control, const juce::String& text)
    {
        const auto number = ParameterSet::readTypedNumber (text);

        if (! number.has_value() || ! (number->unit.isEmpty() || number->unit.equalsIgnoreCase ("dB")))
            return refuse (id, text, "is not a gain in dB from " + rangeText (control));

        const auto value = number->value;

        if (! (value >= control.start - stepTolerance && value <= control.end + stepTolerance))
            return refuse (id, text, "is outside " + rangeText (control));

        const auto steps = (value - control.start) / control.interval;

        if (std::abs (steps - std::round (steps)) > stepTolerance)
            return refuse (id, text, "is not a step of " + juce::String (control.interval) + " dB from " + rangeText (control));

        return { (float) (control.start + std::round (steps) * control.interval), {} };
    }

    ValueText::Reading readFrequency (const juce::String& id, const ChannelControl& control, const juce::String& text)
    {
        const auto number = ParameterSet::readTypedNumber (text);
        const auto shownInKilohertz = control.valueText == ParameterSet::ValueText::kilohertz;

        if (! number.has_value()
            || ! (number->unit.isEmpty() || number->unit.equalsIgnoreCase ("Hz")
                  || number->unit.equalsIgnoreCase ("k") || number->unit.equalsIgnoreCase ("kHz")))
            return refuse (id, text, "is not a frequency from " + rangeText (control));

        const auto kilohertz = number->unit.startsWithIgnoreCase ("k")
                               || (number->unit.isEmpty() && shownInKilohertz && std::abs (number->value) < lowestBareHertz);
        const auto hertz = kilohertz ? number->value * 1000.0 : number->value;

        if (! (hertz >= control.start && hertz <= control.end))
            return refuse (id, text, "is outside " + rangeText (control));

        const auto& entries = control.table().entries;

        // A frequency the table holds, or one shown in kHz as the window
        // shows one of them: what "get" printed is read back as that step.
        for (auto entry : entries)
            if (std::abs (hertz - entry) < stepTolerance
                || (shownInKilohertz && ParameterSet::kilohertzText ((float) hertz, 0) == ParameterSet::kilohertzText ((float) entry, 0)))
                return { (float) entry, {} };

        const auto above = std::lower_bound (entries.begin(), entries.end(), hertz);
        return refuse (id, text, "is not one of the control's " + juce::String ((int) entries.size())
                                     + " frequencies from " + rangeText (control) + "; the nearest are "
                                     + frequencyText (control, (float) *std::prev (above)) + " and "
                                     + frequencyText (control, (float) *above));
    }

    ValueText::Reading readChoice (const juce::String& id, const juce::StringArray& choices, const juce::String& text)
    {
        // "mid-side" and "mid_side" are Mid Side too: one word is easier to type in a shell.
        const auto typed = text.trim().replaceCharacters ("-_", "  ");

        for (int i = 0; i < choices.size(); ++i)
            if (typed.equalsIgnoreCase (choices[i]))
                return { (float) i, {} };

        return refuse (id, text, "is not one of " + choices.joinIntoString (", "));
    }

    const juce::StringArray& switchTexts()
    {
        // Index 0 is off, 1 on: the switch's real value.
        static const juce::StringArray texts { "off", "on" };
        return texts;
    }
}

ValueText::Reading ValueText::read (const juce::String& id, const juce::String& text)
{
    if (id == ParameterSet::modeId)
        return readChoice (id, ParameterSet::modeChoices(), text);

    const auto* control = controlFor (id);

    if (control == nullptr)
        return { std::nullopt, "unknown parameter " + quoted (id) };

    switch (control->kind)
    {
        case ControlKind::toggle:    return readChoice (id, switchTexts(), text);
        case ControlKind::gain:      return readGain (id, *control, text);
        case ControlKind::frequency: return readFrequency (id, *control, text);
    }

    return { std::nullopt, "unknown parameter " + quoted (id) };
}

juce::String ValueText::show (const juce::RangedAudioParameter& parameter)
{
    const auto id = parameter.getParameterID();

    if (id == ParameterSet::modeId)
        return parameter.getCurrentValueAsText();

    const auto* control = controlFor (id);

    if (control == nullptr)
        return parameter.getCurrentValueAsText();

    if (control->kind == ControlKind::toggle)
        return switchTexts()[parameter.getValue() >= 0.5f ? 1 : 0];

    return parameter.getCurrentValueAsText() + unitSuffix (*control);
}

bool ValueText::isKnownId (const juce::String& id)
{
    return ParameterSet::allIds().contains (id);
}
