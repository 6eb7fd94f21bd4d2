/*
 * Builds the parameters from one static array of control descriptions. createParameterLayout
 * passes each row, once per side, to createParameter, which picks the parameter class and range by
 * the row's kind; the mode parameter is added last. The parameters keep a reference to their row
 * and use it to read typed text. allIds and prefixesBy derive their lists from the same array, so
 * a change to a row reaches them too.
 */
#include "ParameterSet.h"
#include "TypedValue.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace ParameterSet
{
    namespace
    {
        // Fills the interval field of frequency rows. Their parameters snap through the range made
        // by the table, so createParameter does not read it.
        constexpr float noInterval = 0.0f;

        // The default is stored as 0 or 1 to fit the shared row type; TypedBoolParameter turns it
        // back into a bool by comparing it with 0.5.
        ChannelControl toggle (const char* prefix, const char* name, bool defaultOn, Positions positions)
        {
            return { prefix, name, ControlKind::toggle, 0.0f, 1.0f, 1.0f, defaultOn ? 1.0f : 0.0f,
                     "", nullptr, ValueText::frameworkDefault, positions };
        }

        // The limit is given as a positive number and used on both sides of 0: 20 gives a range of
        // -20 to 20 dB.
        ChannelControl gain (const char* prefix, const char* name, float limit, float interval, Positions positions)
        {
            return { prefix, name, ControlKind::gain, -limit, limit, interval, 0.0f,
                     "dB", nullptr, ValueText::frameworkDefault, positions };
        }

        // The table function is called here for the range's ends, so the table is built while the
        // array of controls is. Its pointer is kept as well, because createParameter needs the
        // table again for the conversions.
        ChannelControl frequency (const char* prefix, const char* name, const FrequencyTable& (*table)(),
                                  float defaultValue, const char* unitLabel, ValueText text, Positions positions)
        {
            return { prefix, name, ControlKind::frequency, (float) table().first(), (float) table().last(),
                     noInterval, defaultValue, unitLabel, table, text, positions };
        }

        // Whether a number too large or too small for a double is the small kind:
        // its exponent is negative, or it has no exponent and no whole part.
        bool isTooSmall (std::string_view number)
        {
            const auto exponent = number.find_first_of ("eE");

            // A number matched with an exponent has at least one digit after it, so there is a
            // character to read here: "1e-999" is too small, "1e999" too large.
            if (exponent != std::string_view::npos)
                return number[exponent + 1] == '-';

            // The two positions agree when only zeros, or nothing, stand before the point, as in
            // "0.00...1". A long run of digits such as "1000...0" starts with a nonzero digit and
            // has no point, so they differ.
            return number.find_first_not_of ('0') == number.find ('.');
        }

        // Parameters whose text, typed in a host or a knob's box, is read as the
        // window shows values: a number gives the nearest step, one beyond the
        // range the range's end. Text that gives no value keeps the current
        // one: a mistype must never reset the unit.
        class TypedFloatParameter : public juce::AudioParameterFloat
        {
        public:
            TypedFloatParameter (const ChannelControl& controlToRead, const juce::ParameterID& id, const juce::String& name,
                                 juce::NormalisableRange<float> range, juce::AudioParameterFloatAttributes attributes)
                : juce::AudioParameterFloat (id, name, range, controlToRead.defaultValue, attributes),
                  control (controlToRead)
            {
            }

            float getValueForText (const juce::String& text) const override
            {
                const auto reading = TypedValue::read (control, text);
                // Both the reading and the fallback from get are real values, so either one goes
                // through the range to become normalised.
                return convertTo0to1 (reading.value.value_or (get()));
            }

        private:
            // Refers to a row of the static array in channelControls. A row with a shorter life,
            // such as a local copy, would leave this dangling.
            const ChannelControl& control;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypedFloatParameter)
        };

        class TypedBoolParameter : public juce::AudioParameterBool
        {
        public:
            TypedBoolParameter (const ChannelControl& controlToRead, const juce::ParameterID& id, const juce::String& name)
                : juce::AudioParameterBool (id, name, controlToRead.defaultValue > 0.5f),
                  control (controlToRead)
            {
            }

            float getValueForText (const juce::String& text) const override
            {
                const auto reading = TypedValue::read (control, text);
                // A switch has the range 0 to 1, where real and normalised values are the same, so
                // no conversion is needed.
                return reading.value.value_or (get() ? 1.0f : 0.0f);
            }

        private:
            const ChannelControl& control;

            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypedBoolParameter)
        };

        class TypedModeParameter : public juce::AudioParameterChoice
        {
        public:
            TypedModeParameter()
                : juce::AudioParameterChoice (juce::ParameterID { modeId, 0 }, modeName, modeChoices(), (int) defaultMode)
            {
            }

            float getValueForText (const juce::String& text) const override
            {
                const auto reading = TypedValue::readMode (text);
                // The choices are spread evenly over 0 to 1: with three of them, index 1 becomes
                // 0.5.
                return convertTo0to1 (reading.value.value_or ((float) getIndex()));
            }

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypedModeParameter)
        };

        std::unique_ptr<juce::RangedAudioParameter> createParameter (const ChannelControl& control, Side side)
        {
            // The id carries the side as a word and the name carries it as a number: "in_button"
            // on the left gives "in_button_left" and "1 In".
            const juce::ParameterID id { channelId (control.prefix, side), 0 };
            const auto name = juce::String (side == Side::left ? "1 " : "2 ") + control.name;

            switch (control.kind)
            {
                case ControlKind::toggle:
                    return std::make_unique<TypedBoolParameter> (control, id, name);

                case ControlKind::gain:
                    return std::make_unique<TypedFloatParameter> (control, id, name,
                                                                  juce::NormalisableRange<float> (control.start, control.end, control.interval),
                                                                  juce::AudioParameterFloatAttributes().withLabel (control.unitLabel));

                case ControlKind::frequency:
                    // Goes on to the code below the switch, which calls control.table. A kind
                    // without a table has to return before that, since its pointer is null.
                    break;
            }

            auto attributes = juce::AudioParameterFloatAttributes()
                                  .withLabel (control.unitLabel)
                                  .withCategory (juce::AudioProcessorParameter::genericParameter)
                                  .withStringFromValueFunction (control.valueText == ValueText::kilohertz ? kilohertzText : hertzText);

            return std::make_unique<TypedFloatParameter> (control, id, name, control.table().createRange(), attributes);
        }
    }

    const std::array<ChannelControl, numChannelControls>& channelControls()
    {
        // The order of the rows is the order in which parameters are created, so moving a row
        // changes parameter indices. Toggles give two positions and so keep noPosition for the
        // knobs. The "lo" row is first in the unit's numbers, ninth in a preset file and first
        // among the knobs. The array's size is fixed: with a row too few, the last element would
        // have a null prefix.
        static const std::array<ChannelControl, numChannelControls> controls {
            // Positions: the unit's number, the place in a preset file, the place among the knobs.
            toggle ("in_button", "In", true, { 10, 10 }),
            gain ("gain_input", "Input Gain", 20.0f, 1.0f, { 6, 1, 6 }),
            frequency ("lo", "Low Freq", lowFreqTable, 100.0f, "Hz", ValueText::hertz, { 0, 8, 0 }),
            frequency ("mid", "Mid Freq", midFreqTable, 1500.0f, "Hz", ValueText::hertz, { 1, 9, 1 }),
            frequency ("hi", "Hi Freq", highFreqTable, 12000.0f, "kHz", ValueText::kilohertz, { 2, 6, 2 }),
            gain ("gain_lo", "Low Gain", 10.0f, 0.5f, { 3, 2, 3 }),
            gain ("gain_mid", "Mid Gain", 10.0f, 0.5f, { 4, 3, 4 }),
            gain ("gain_hi", "Hi Gain", 10.0f, 0.5f, { 5, 0, 5 }),
            toggle ("lo_switch", "Low In", true, { 12, 12 }),
            toggle ("mid_switch", "Mid In", true, { 13, 13 }),
            toggle ("hi_switch", "Hi In", true, { 14, 14 }),
            frequency ("hi_cut", "HiCut Freq", highCutTable, 40000.0f, "kHz", ValueText::kilohertz, { 9, 5, 9 }),
            frequency ("lo_cut", "LoCut Freq", lowCutTable, 18.0f, "Hz", ValueText::hertz, { 8, 7, 8 }),
            toggle ("hi_cut_switch", "HiCut In", false, { 16, 16 }),
            toggle ("lo_cut_switch", "LoCut In", false, { 15, 15 }),
            toggle ("ins_button", "Insert In", false, { 11, 11 }),
            gain ("gain_output", "Output Gain", 20.0f, 1.0f, { 7, 4, 7 }),
        };
        return controls;
    }

    const ChannelControl* findControl (juce::StringRef prefix)
    {
        // Compares the whole text, case included. The pointer returned stays valid because it
        // points into the static array.
        for (auto& control : channelControls())
            if (prefix == juce::StringRef (control.prefix))
                return &control;

        return nullptr;
    }

    std::vector<const char*> prefixesBy (int Positions::* position)
    {
        // Rows are collected first because sorting needs their positions, which the prefixes alone
        // do not carry. By knobPosition the toggles drop out, leaving ten prefixes from "lo" to
        // "hi_cut".
        std::vector<const ChannelControl*> placed;

        for (auto& control : channelControls())
            if (control.positions.*position != noPosition)
                placed.push_back (&control);

        std::sort (placed.begin(), placed.end(), [position] (auto* a, auto* b)
                   { return a->positions.*position < b->positions.*position; });

        std::vector<const char*> prefixes;

        for (auto* control : placed)
        {
            // Each order counts from 0 without gaps or repeats.
            jassert (control->positions.*position == (int) prefixes.size());
            prefixes.push_back (control->prefix);
        }

        return prefixes;
    }

    const char* sideName (Side side)
    {
        return side == Side::left ? "left" : "right";
    }

    juce::String channelId (juce::StringRef prefix, Side side)
    {
        return channelId (prefix, sideName (side));
    }

    juce::String channelId (juce::StringRef prefix, juce::StringRef channelName)
    {
        return juce::String (prefix) + "_" + channelName;
    }

    const juce::StringArray& modeChoices()
    {
        // The order must match the values of Mode, since TypedModeParameter casts defaultMode to
        // an index into this list: Mode::stereo is 1, "Stereo".
        static const juce::StringArray choices { "Dual Mono", "Stereo", "Mid Side" };
        return choices;
    }

    const juce::StringArray& allIds()
    {
        // Runs once, on the first call. The loops must nest as in createParameterLayout, sides
        // outside and controls inside, or the ids would no longer match the creation order.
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

    // The framework's own reading takes "inf" and "nan" for numbers, and its
    // exponent overflows on a long run of digits.
    std::optional<TypedNumber> readTypedNumber (const juce::String& text)
    {
        // The pointers below, end included, point into this copy, so it has to live until the unit
        // has been built from them.
        const auto utf8 = text.trimStart().toStdString();
        const auto* first = utf8.data();
        const auto* const last = first + utf8.size();
        const auto negative = first != last && *first == '-';

        // The sign is skipped by hand because from_chars takes a minus but no plus.
        if (first != last && (*first == '-' || *first == '+'))
            ++first;

        // from_chars would itself accept "inf", "nan" and a second minus, so "--3" is turned away
        // here too.
        if (first == last || ! (juce::CharacterFunctions::isDigit (*first) || *first == '.'))
            return std::nullopt;

        auto magnitude = 0.0;
        const auto [end, error] = std::from_chars (first, last, magnitude);

        // A lone "." passes the check above but holds no digits.
        if (error == std::errc::invalid_argument)
            return std::nullopt;

        // from_chars reports too large and too small with the same error and leaves magnitude
        // unchanged, so it is set here. end still points past the number, so "-1e999 dB" gives
        // minus infinity and "dB".
        if (error == std::errc::result_out_of_range)
            magnitude = isTooSmall ({ first, (size_t) (end - first) }) ? 0.0 : std::numeric_limits<double>::infinity();

        return TypedNumber { negative ? -magnitude : magnitude,
                             juce::String (juce::CharPointer_UTF8 (end), juce::CharPointer_UTF8 (last)).trim() };
    }

    // The second argument is the longest text the framework asks for. It is ignored here and in
    // kilohertzText, so neither shortens its result.
    juce::String hertzText (float value, int)
    {
        return juce::String (value);
    }

    juce::String kilohertzText (float value, int)
    {
        return juce::String (value / 1000.0f, 1);
    }

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;

        // The left channel takes indices 0 to 16 and the right 17 to 33, which leaves 34 for the
        // mode: a control's right parameter lies numChannelControls after its left one.
        for (auto side : sides)
            for (auto& control : channelControls())
                layout.add (createParameter (control, side));

        layout.add (std::make_unique<TypedModeParameter>());
        return layout;
    }
}
