/*
 * Describes the channel controls in one table and builds the plug-in's parameters from it for each
 * side, plus a single mode choice. The identifier list and the look-up by prefix read the same
 * table, so a control added there reaches all of them. Typed text for gains and frequencies is
 * converted by callbacks that refer back to table entries, which is why the table is static and
 * never changes.
 */
#include "ParameterSet.h"

namespace ParameterSet
{
    namespace
    {
        // Fills the interval field of frequency controls, whose parameter range comes from their
        // table's createRange instead.
        constexpr float noInterval = 0.0f;

        // Stores the on/off default as 1 or 0; createParameter turns it back into a bool by
        // comparing it with 0.5.
        ChannelControl toggle (const char* prefix, const char* name, bool defaultOn)
        {
            return { prefix, name, ControlKind::toggle, 0.0f, 1.0f, 1.0f, defaultOn ? 1.0f : 0.0f,
                     "", nullptr, ValueText::frameworkDefault };
        }

        // The range is symmetrical and rests at 0: a limit of 20 with interval 1 runs from -20 to
        // 20 in whole steps.
        ChannelControl gain (const char* prefix, const char* name, float limit, float interval)
        {
            return { prefix, name, ControlKind::gain, -limit, limit, interval, 0.0f,
                     "", nullptr, ValueText::frameworkDefault };
        }

        // Keeps the table function itself as well as the two end values, because createParameter
        // calls it again to build the range.
        ChannelControl frequency (const char* prefix, const char* name, const FrequencyTable& (*table)(),
                                  float defaultValue, const char* unitLabel, ValueText text)
        {
            return { prefix, name, ControlKind::frequency, (float) table().first(), (float) table().last(),
                     noInterval, defaultValue, unitLabel, table, text };
        }

        // A typed value is read as the knob shows it: a number beside "k", or a number too
        // small to be hertz on a kHz-shown control, is kilohertz. What lies outside the
        // range is limited to it, and text that is no number gives the default.
        std::function<float (const juce::String&)> typedValue (const ChannelControl& control)
        {
            // Holds the control by reference for as long as the parameter lives, so it must be
            // given an entry of the static table, not a temporary.
            return [&control] (const juce::String& text)
            {
                auto value = text.getFloatValue();

                // Has to be caught before the limiting below, since comparisons with NaN are false
                // and jlimit would pass it on.
                if (std::isnan (value))
                    return control.defaultValue;

                // On the mid control, "1.5k" becomes 1.5 * 1000 = 1500, and a plain "1500" stays
                // as it is. Gains skip this step, so a "k" in their text has no effect.
                if (control.kind == ControlKind::frequency
                    && (text.containsIgnoreCase ("k")
                        || (control.valueText == ValueText::kilohertz && std::abs (value) < control.start)))
                    value *= 1000.0f;

                return juce::jlimit (control.start, control.end, value);
            };
        }

        std::unique_ptr<juce::RangedAudioParameter> createParameter (const ChannelControl& control, Side side)
        {
            // The control "lo" on the left side gets the identifier "lo_left" and the name "1 Low
            // Freq". Saved states find their values by identifier, so changing a prefix would cut
            // them off from older ones.
            const juce::ParameterID id { channelId (control.prefix, side), 0 };
            const auto name = juce::String (side == Side::left ? "1 " : "2 ") + control.name;

            switch (control.kind)
            {
                case ControlKind::toggle:
                    return std::make_unique<juce::AudioParameterBool> (id, name, control.defaultValue > 0.5f);

                case ControlKind::gain:
                    return std::make_unique<juce::AudioParameterFloat> (id, name,
                                                                        juce::NormalisableRange<float> (control.start, control.end, control.interval),
                                                                        control.defaultValue,
                                                                        juce::AudioParameterFloatAttributes().withValueFromStringFunction (typedValue (control)));

                // Leaves the switch for the code below, which calls the control's table. Toggles
                // and gains have a null table and must have returned before that point.
                case ControlKind::frequency:
                    break;
            }

            auto attributes = juce::AudioParameterFloatAttributes()
                                  .withLabel (control.unitLabel)
                                  .withCategory (juce::AudioProcessorParameter::genericParameter)
                                  .withStringFromValueFunction (control.valueText == ValueText::kilohertz ? kilohertzText : hertzText)
                                  .withValueFromStringFunction (typedValue (control));

            return std::make_unique<juce::AudioParameterFloat> (id, name, control.table().createRange(),
                                                                control.defaultValue, attributes);
        }
    }

    const std::array<ChannelControl, numChannelControls>& channelControls()
    {
        // Built on first use and kept until the program ends, so references and pointers to its
        // entries stay valid. The order of entries is also the order in which each side's
        // parameters are created and listed.
        static const std::array<ChannelControl, numChannelControls> controls {
            toggle ("in_button", "In", true),
            gain ("gain_input", "Input Gain", 20.0f, 1.0f),
            frequency ("lo", "Low Freq", lowFreqTable, 100.0f, "Hz", ValueText::hertz),
            frequency ("mid", "Mid Freq", midFreqTable, 1500.0f, "Hz", ValueText::hertz),
            frequency ("hi", "Hi Freq", highFreqTable, 12000.0f, "kHz", ValueText::kilohertz),
            gain ("gain_lo", "Low Gain", 10.0f, 0.5f),
            gain ("gain_mid", "Mid Gain", 10.0f, 0.5f),
            gain ("gain_hi", "Hi Gain", 10.0f, 0.5f),
            toggle ("lo_switch", "Low In", true),
            toggle ("mid_switch", "Mid In", true),
            toggle ("hi_switch", "Hi In", true),
            frequency ("hi_cut", "HiCut Freq", highCutTable, 40000.0f, "Hz", ValueText::kilohertz),
            frequency ("lo_cut", "LoCut Freq", lowCutTable, 18.0f, "Hz", ValueText::hertz),
            toggle ("hi_cut_switch", "HiCut In", false),
            toggle ("lo_cut_switch", "LoCut In", false),
            toggle ("ins_button", "Insert In", false),
            gain ("gain_output", "Output Gain", 20.0f, 1.0f),
        };
        return controls;
    }

    // Expects the bare prefix, matched exactly: "lo" is found, while "lo_left" gives null. The
    // pointer refers to the static table and is not the caller's to delete.
    const ChannelControl* findControl (juce::StringRef prefix)
    {
        for (auto& control : channelControls())
            if (prefix == juce::StringRef (control.prefix))
                return &control;

        return nullptr;
    }

    const char* sideName (Side side)
    {
        return side == Side::left ? "left" : "right";
    }

    // Both the parameters and allIds get their identifiers here, so the two cannot drift apart.
    juce::String channelId (juce::StringRef prefix, Side side)
    {
        return juce::String (prefix) + "_" + sideName (side);
    }

    const juce::StringArray& modeChoices()
    {
        // The position in this list is the parameter's value: 0 for "Dual Mono", 1 for "Stereo", 2
        // for "Mid Side". Reordering it would change what saved states mean, and which entry
        // defaultMode selects.
        static const juce::StringArray choices { "Dual Mono", "Stereo", "Mid Side" };
        return choices;
    }

    // Lists one side's controls completely before the next side's, with the mode last, matching
    // the order of createParameterLayout. The list is built once, on the first call.
    const juce::StringArray& allIds()
    {
        static const juce::StringArray ids = []
        {
            juce::StringArray result;

            for (auto side : sides)
                for (auto& control : channelControls())
                    result.add (channelId (control.prefix, side));

            result.add (modeId);
            return result;
        }();
        return ids;
    }

    // The int is the framework's wish for a maximum length, which is ignored here and in
    // kilohertzText.
    juce::String hertzText (float value, int)
    {
        return juce::String (value);
    }

    juce::String kilohertzText (float value, int)
    {
        // Rounds to one decimal: 12000 shows as "12.0" and 12340 as "12.3".
        return juce::String (value / 1000.0f, 1);
    }

    // Creates a fresh layout on each call, since the parameter tree takes over the parameters in
    // it.
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;

        for (auto side : sides)
            for (auto& control : channelControls())
                layout.add (createParameter (control, side));

        // The mode applies to both sides, so it is added once, outside the loop, and its
        // identifier has no side suffix.
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { modeId, 0 }, modeName,
                                                                  modeChoices(), (int) defaultMode));
        return layout;
    }
}
