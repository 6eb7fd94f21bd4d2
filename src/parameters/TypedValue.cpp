/*
 * Turns typed text into the value of a control's step. Reading by id sends the mode to readMode
 * and any other id through findChannelControl to the overload for a control, which picks a reader
 * by the control's kind. The gain and frequency readers check the unit, then the range, then
 * settle on a step, while switches and the mode share one lookup by name. A Reading carries a
 * value alone, the range's end with a problem, or a problem without a value.
 */
#include "TypedValue.h"

#include <cmath>
#include <utility>
#include <vector>

namespace
{
    using ParameterSet::ChannelControl;
    using ParameterSet::ControlKind;

    // How close a typed number must come to a range's end to lie within it:
    // typed decimals are not exact in binary.
    constexpr double tolerance = 1.0e-6;

    // Below this a bare number on a control shown in kHz is kilohertz, as the window shows it.
    constexpr double lowestBareHertz = 1000.0;

    using Choice = std::pair<juce::String, int>;

    // Decides both how frequencyText shows a range and how readFrequency takes a bare number, so
    // the two must keep using the same test.
    bool shownInKilohertz (const ChannelControl& control)
    {
        return control.valueText == ParameterSet::ValueText::kilohertz;
    }

    juce::String frequencyText (const ChannelControl& control, float hertz)
    {
        return (shownInKilohertz (control) ? ParameterSet::kilohertzText (hertz, 0) : ParameterSet::hertzText (hertz, 0))
             + TypedValue::unitSuffix (control);
    }

    // outsideRange stays false here, so a caller can tell a text without a value from a number
    // beyond the range.
    TypedValue::Reading refuse (const juce::String& why)
    {
        return { std::nullopt, false, why };
    }

    // Expects a value already found to be out of range: whatever is not below the start gets the
    // end. In a range of -10 to 10, -12 gives -10 and 12 gives 10.
    TypedValue::Reading beyond (const ChannelControl& control, double value)
    {
        const auto end = value < control.start ? control.start : control.end;
        return { end, true, "is outside " + TypedValue::rangeText (control) };
    }

    TypedValue::Reading readGain (const ChannelControl& control, const juce::String& text)
    {
        const auto number = ParameterSet::readTypedNumber (text);

        if (! number.has_value() || ! (number->unit.isEmpty() || number->unit.equalsIgnoreCase ("dB")))
            return refuse ("is not a gain in dB from " + TypedValue::rangeText (control));

        const auto value = number->value;

        // The test is negated as a whole so that a NaN, which fails every comparison, would be
        // turned away here and not reach the rounding.
        if (! (value >= control.start - tolerance && value <= control.end + tolerance))
            return beyond (control, value);

        // Steps are counted from the range's start, not from zero. With a start of -10 and an
        // interval of 0.5, -3.6 lies 12.8 steps up, which rounds to 13 and gives -3.5. The limit
        // below catches a last step that would land past the end.
        const auto steps = std::round ((value - control.start) / control.interval);
        return { juce::jlimit (control.start, control.end, (float) (control.start + steps * control.interval)), false, {} };
    }

    TypedValue::Reading readFrequency (const ChannelControl& control, const juce::String& text)
    {
        const auto number = ParameterSet::readTypedNumber (text);

        if (! number.has_value()
            || ! (number->unit.isEmpty() || number->unit.equalsIgnoreCase ("Hz")
                  || number->unit.equalsIgnoreCase ("k") || number->unit.equalsIgnoreCase ("kHz")))
            return refuse ("is not a frequency from " + TypedValue::rangeText (control));

        // Other units were refused above, so a leading "k" covers both "k" and "kHz". On a control
        // shown in kHz a bare 7.8 is 7.8 kHz, while a bare 7765 stays in hertz.
        const auto kilohertz = number->unit.startsWithIgnoreCase ("k")
                               || (number->unit.isEmpty() && shownInKilohertz (control) && std::abs (number->value) < lowestBareHertz);
        const auto& entries = control.table().entries;

        // The tenths of a kHz the window shows for a step are that step, even
        // where they lie nearer another step or a little beyond the range.
        if (kilohertz && shownInKilohertz (control))
            for (auto entry : entries)
                if (std::abs (number->value - ParameterSet::kilohertzText ((float) entry, 0).getDoubleValue()) < tolerance)
                    return { (float) entry, false, {} };

        const auto hertz = kilohertz ? number->value * 1000.0 : number->value;

        // This check comes after the match on shown tenths, which may accept a text slightly
        // beyond the range.
        if (! (hertz >= control.start - tolerance && hertz <= control.end + tolerance))
            return beyond (control, hertz);

        // Halfway between two steps goes up, as the unit's own mapping does.
        auto nearest = entries.front();

        // The <= lets a later entry win a tie, which is the higher one as long as the table
        // ascends: 150 between 100 and 200 gives 200.
        for (auto entry : entries)
            if (std::abs (entry - hertz) <= std::abs (nearest - hertz))
                nearest = entry;

        return { (float) nearest, false, {} };
    }

    // The accepted names may be more than the shown ones: short forms are read, but a refusal
    // lists only what is in shown.
    TypedValue::Reading readChoice (const std::vector<Choice>& accepted, const juce::StringArray& shown, const juce::String& text)
    {
        // "mid-side" and "mid_side" are "mid side": one word is easier to type in a shell.
        const auto typed = text.trim().replaceCharacters ("-_", "  ");

        // Only the typed text had its hyphens and underscores replaced, so an accepted name must
        // be spelt with spaces to match. Trimming came first, so "-1" is now " 1" and does not
        // match "1".
        for (auto& [name, index] : accepted)
            if (typed.equalsIgnoreCase (name))
                return { (float) index, false, {} };

        return refuse ("is not one of " + shown.joinIntoString (", "));
    }

    TypedValue::Reading readSwitch (const juce::String& text)
    {
        static const std::vector<Choice> accepted { { "off", 0 }, { "on", 1 }, { "0", 0 }, { "1", 1 },
                                                    { "false", 0 }, { "true", 1 } };
        return readChoice (accepted, TypedValue::switchTexts(), text);
    }
}

TypedValue::Reading TypedValue::read (const ParameterSet::ChannelControl& control, const juce::String& text)
{
    switch (control.kind)
    {
        case ControlKind::toggle:    return readSwitch (text);
        case ControlKind::gain:      return readGain (control, text);
        case ControlKind::frequency: return readFrequency (control, text);
    }

    // Reached only when kind holds none of the values handled above.
    return refuse ("is not a value of " + juce::String (control.name));
}

TypedValue::Reading TypedValue::readMode (const juce::String& text)
{
    // Built once, on the first call. A choice's position in modeChoices() is the value it reads
    // as.
    static const auto accepted = []
    {
        const auto& names = ParameterSet::modeChoices();
        std::vector<Choice> result;

        for (int i = 0; i < names.size(); ++i)
            result.emplace_back (names[i], i);

        // The short names take their index from the enumeration, so Mode's numbering must follow
        // the order of modeChoices().
        result.emplace_back ("dual", (int) ParameterSet::Mode::dualMono);
        result.emplace_back ("ms", (int) ParameterSet::Mode::midSide);
        return result;
    }();

    return readChoice (accepted, ParameterSet::modeChoices(), text);
}

TypedValue::Reading TypedValue::read (const juce::String& id, const juce::String& text)
{
    if (id == ParameterSet::modeId)
        return readMode (text);

    if (const auto* control = findChannelControl (id))
        return read (*control, text);

    return refuse ("is not a value of an unknown parameter");
}

const ParameterSet::ChannelControl* TypedValue::findChannelControl (const juce::String& id)
{
    for (auto side : ParameterSet::sides)
    {
        const auto suffix = juce::String ("_") + ParameterSet::sideName (side);

        // For "hi_cut_left" the suffix "_left" is dropped and "hi_cut" is looked up.
        if (id.endsWith (suffix))
            return ParameterSet::findControl (id.dropLastCharacters (suffix.length()));
    }

    return nullptr;
}

juce::String TypedValue::unitSuffix (const ParameterSet::ChannelControl& control)
{
    const juce::String label (control.unitLabel);
    // The space belongs to the suffix, so a control without a label gets no trailing space.
    return label.isEmpty() ? juce::String() : " " + label;
}

juce::String TypedValue::rangeText (const ParameterSet::ChannelControl& control)
{
    if (control.kind == ControlKind::frequency)
        return frequencyText (control, control.start) + " to " + frequencyText (control, control.end);

    return juce::String (control.start) + " to " + juce::String (control.end) + unitSuffix (control);
}

const juce::StringArray& TypedValue::switchTexts()
{
    static const juce::StringArray texts { "off", "on" };
    return texts;
}
