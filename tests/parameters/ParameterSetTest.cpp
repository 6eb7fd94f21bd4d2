/*
 * Checks the parameters as a host would meet them: their order, ids, names, defaults, ranges,
 * shown texts and the reading of typed text. Most tests look a parameter up by id in a processor
 * the fixture owns and run a table of cases against it. The cases give real values (hertz,
 * decibels, a choice index), while the framework stores and passes values from 0 to 1, so nearly
 * every check converts one way or the other. That conversion also moves a value to a step, which
 * is part of what is tested.
 */
#include "TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
    // The parameters as the framework holds them, inside a processor.
    class ParameterSetTest : public ::testing::Test
    {
    protected:
        // Takes the full id with its side, such as "lo_left", or plain "mode". The reference
        // points into the fixture's processor and must not outlive it.
        juce::RangedAudioParameter& parameter (const juce::String& id)
        {
            auto* p = processor.parameters.getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        // The text is made from the normalised value, so a real value between steps is moved to a
        // step before it is shown. A maximum length of 0 sets no limit.
        juce::String text (const juce::String& id, float realValue, int maximumLength = 0)
        {
            auto& p = parameter (id);
            return p.getText (p.convertTo0to1 (realValue), maximumLength);
        }

        // GoogleTest builds a new fixture for each test, so values set in one test don't reach the
        // next, and the defaults test sees an untouched processor.
        TestProcessor processor;
    };
}

TEST_F (ParameterSetTest, thirtyFiveParametersInTheirOrder)
{
    const auto& all = processor.getParameters();
    ASSERT_EQ (all.size(), 35);

    // The order is checked by position: 17 left parameters at 0 to 16, the same 17 for the right
    // at 17 to 33, and the mode at 34. A new channel control changes this list, the offset 17 and
    // the total of 35.
    const char* leftOrder[] { "in_button", "gain_input", "lo", "mid", "hi", "gain_lo", "gain_mid", "gain_hi",
                              "lo_switch", "mid_switch", "hi_switch", "hi_cut", "lo_cut", "hi_cut_switch",
                              "lo_cut_switch", "ins_button", "gain_output" };

    for (int i = 0; i < 17; ++i)
    {
        // The list holds pointers to a base class without an id, hence the casts; a null result
        // must end the test before it is used below.
        auto* left = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[i]);
        auto* right = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[i + 17]);
        ASSERT_NE (left, nullptr);
        ASSERT_NE (right, nullptr);
        EXPECT_EQ (left->paramID, juce::String (leftOrder[i]) + "_left");
        EXPECT_EQ (right->paramID, juce::String (leftOrder[i]) + "_right");
        EXPECT_TRUE (left->name.startsWith ("1 ")) << left->name;
        EXPECT_TRUE (right->name.startsWith ("2 ")) << right->name;
        // Without the leading "1 " or "2 " both sides must carry the same name.
        EXPECT_EQ (left->name.substring (2), right->name.substring (2));
        EXPECT_EQ (left->getVersionHint(), 0);
    }

    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (all[17])->paramID, "in_button_right");
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (all[34])->paramID, "mode");
    EXPECT_EQ (ParameterSet::allIds().size(), 35);
    EXPECT_EQ (ParameterSet::allIds()[34], "mode");
}

TEST_F (ParameterSetTest, defaultsAndNormalisedDefaults)
{
    // The prefix lacks the side and the name lacks its leading channel digit, so one row serves
    // both channels. Real frequencies are in hertz even where the label says kHz.
    struct Case { const char* prefix; float real; float normalised; const char* name; const char* label; };
    const Case cases[] {
        { "in_button", 1.0f, 1.0f, "In", "" },
        { "gain_input", 0.0f, 0.5f, "Input Gain", "dB" },
        { "lo", 100.0f, 0.5f, "Low Freq", "Hz" },
        { "mid", 1500.0f, 0.5f, "Mid Freq", "Hz" },
        { "hi", 12000.0f, 0.5f, "Hi Freq", "kHz" },
        { "gain_lo", 0.0f, 0.5f, "Low Gain", "dB" },
        { "gain_mid", 0.0f, 0.5f, "Mid Gain", "dB" },
        { "gain_hi", 0.0f, 0.5f, "Hi Gain", "dB" },
        { "lo_switch", 1.0f, 1.0f, "Low In", "" },
        { "mid_switch", 1.0f, 1.0f, "Mid In", "" },
        { "hi_switch", 1.0f, 1.0f, "Hi In", "" },
        { "hi_cut", 40000.0f, 1.0f, "HiCut Freq", "kHz" },
        { "lo_cut", 18.0f, 0.0f, "LoCut Freq", "Hz" },
        { "hi_cut_switch", 0.0f, 0.0f, "HiCut In", "" },
        { "lo_cut_switch", 0.0f, 0.0f, "LoCut In", "" },
        { "ins_button", 0.0f, 0.0f, "Insert In", "" },
        { "gain_output", 0.0f, 0.5f, "Output Gain", "dB" },
    };

    for (auto side : ParameterSet::sides)
    {
        for (auto& c : cases)
        {
            const auto id = ParameterSet::channelId (c.prefix, side);
            auto& p = parameter (id);
            EXPECT_EQ (p.getDefaultValue(), c.normalised) << id;
            // A processor nobody has touched must already hold its defaults, not just report them.
            EXPECT_EQ (p.getValue(), c.normalised) << id;
            // Tests the stored value against the real one: 0.5 is step 20 of 40 on a frequency,
            // 100 Hz for "lo", and the middle of -20 to 20 on the input gain, 0 dB.
            EXPECT_EQ (p.convertFrom0to1 (p.getValue()), c.real) << id;
            EXPECT_EQ (p.getName (100).substring (2), c.name) << id;
            EXPECT_EQ (p.getLabel(), c.label) << id;
        }
    }

    auto& mode = parameter ("mode");
    EXPECT_EQ (mode.getName (100), "Mode");
    EXPECT_EQ (mode.getDefaultValue(), 0.5f);
    // The mode runs from 0 to 2, so the normalised 0.5 is choice 1, "Stereo".
    EXPECT_EQ (mode.convertFrom0to1 (mode.getValue()), 1.0f);
    EXPECT_EQ (mode.getCurrentValueAsText(), "Stereo");
}

TEST_F (ParameterSetTest, rangesAndSteps)
{
    // The frequencies have interval 0 because their steps are uneven and come from the table
    // conversions; a gain's even grid is its interval.
    struct Case { const char* id; float start; float end; float interval; };
    const Case cases[] {
        { "gain_input_left", -20.0f, 20.0f, 1.0f },
        { "gain_output_right", -20.0f, 20.0f, 1.0f },
        { "gain_lo_left", -10.0f, 10.0f, 0.5f },
        { "gain_mid_right", -10.0f, 10.0f, 0.5f },
        { "gain_hi_left", -10.0f, 10.0f, 0.5f },
        { "lo_left", 20.0f, 420.0f, 0.0f },
        { "mid_right", 200.0f, 6200.0f, 0.0f },
        { "hi_left", 5000.0f, 25000.0f, 0.0f },
        { "lo_cut_right", 18.0f, 180.0f, 0.0f },
        { "hi_cut_left", 8000.0f, 40000.0f, 0.0f },
        { "mode", 0.0f, 2.0f, 1.0f },
    };

    for (auto& c : cases)
    {
        const auto& range = parameter (c.id).getNormalisableRange();
        EXPECT_EQ (range.start, c.start) << c.id;
        EXPECT_EQ (range.end, c.end) << c.id;
        EXPECT_EQ (range.interval, c.interval) << c.id;
    }

    // A stepped frequency set to a value between steps lands on the next step up.
    auto& lo = parameter ("lo_left");
    // 101 Hz converts to 0.525, step 21, which reads back as 108 Hz.
    lo.setValueNotifyingHost (lo.convertTo0to1 (101.0f));
    EXPECT_EQ (processor.parameters.getRawParameterValue ("lo_left")->load(), 108.0f);

    // A gain lands on its half-decibel grid.
    auto& gain = parameter ("gain_lo_left");
    // 2.3 dB lies 12.3 above the start, or 24.6 half-decibel steps; the nearest is 25, and -10 +
    // 12.5 = 2.5.
    gain.setValueNotifyingHost (gain.convertTo0to1 (2.3f));
    EXPECT_EQ (processor.parameters.getRawParameterValue ("gain_lo_left")->load(), 2.5f);
}

TEST_F (ParameterSetTest, valueTexts)
{
    struct Case { const char* id; float real; int maximumLength; const char* expected; };
    // Gains with a 1 dB interval show no decimals, those with 0.5 dB show one. The high
    // frequencies show kilohertz with one decimal, so 5225 reads "5.2". A maximum length of 2 cuts
    // a gain, "-2.5" to "-2", but leaves a frequency whole.
    const Case cases[] {
        { "lo_left", 100.0f, 0, "100" },
        { "mid_left", 1500.0f, 0, "1500" },
        { "mid_right", 6200.0f, 0, "6200" },
        { "lo_cut_left", 18.0f, 0, "18" },
        { "lo_left", 100.0f, 2, "100" },
        { "hi_left", 12000.0f, 0, "12.0" },
        { "hi_left", 5225.0f, 0, "5.2" },
        { "hi_cut_left", 40000.0f, 0, "40.0" },
        { "hi_cut_right", 26500.0f, 0, "26.5" },
        { "hi_cut_left", 40000.0f, 2, "40.0" },
        { "gain_input_left", 0.0f, 0, "0" },
        { "gain_output_left", -20.0f, 0, "-20" },
        { "gain_lo_left", 2.5f, 0, "2.5" },
        { "gain_hi_right", -10.0f, 0, "-10.0" },
        { "gain_mid_left", -2.5f, 2, "-2" },
        { "in_button_left", 1.0f, 0, "On" },
        { "ins_button_right", 0.0f, 0, "Off" },
        { "mode", 0.0f, 0, "Dual Mono" },
        { "mode", 1.0f, 0, "Stereo" },
        { "mode", 2.0f, 0, "Mid Side" },
    };

    for (auto& c : cases)
        EXPECT_EQ (text (c.id, c.real, c.maximumLength), c.expected) << c.id << " " << c.real;
}

// Typed text is read as the knob shows it, to the nearest step, and whatever
// is typed ends inside the range without tripping the framework's range checks.
TEST_F (ParameterSetTest, typedTextIsReadAsShownToTheNearestStepAndLimitedToTheRange)
{
    struct Case { const char* id; const char* typed; float expected; };
    // Typed frequencies go to the nearest step, unlike convertTo0to1, which goes up: between the
    // steps 116 and 124, "119 Hz" gives 116, and "120", exactly halfway, gives 124. The unit is
    // settled before the limits apply: "999" on a high cut means 999 kHz and ends at 40000, while
    // "12 Hz" on "hi" stays 12 hertz and ends at 5000.
    const Case cases[] {
        // On a kHz-shown knob a bare number below 1000 is kilohertz, from 1000 up hertz.
        { "hi_left", "12", 12000.0f },          { "hi_left", "12.0", 12000.0f },
        { "hi_left", "4000", 5000.0f },         { "hi_left", "13000", 12929.0f },
        { "hi_cut_right", "15000", 15000.0f },  { "hi_cut_right", "4000", 8000.0f },
        { "hi_cut_right", "40", 40000.0f },     { "hi_cut_right", "1", 8000.0f },
        { "hi_cut_right", "999", 40000.0f },    { "hi_left", "12 Hz", 5000.0f },
        // A number beside "k" is kilohertz on every frequency knob.
        { "hi_left", "12.0 kHz", 12000.0f },    { "hi_left", "13k", 12929.0f },
        { "mid_left", "1.5k", 1500.0f },        { "mid_left", " +1.5 KHZ", 1500.0f },
        { "lo_cut_left", ".1k", 100.0f },       { "mid_left", "3.29k", 3290.0f },
        // The nearest step, halfway going up; tenths of a kHz as shown are their step.
        { "lo_left", "119 Hz", 116.0f },        { "lo_left", "120", 124.0f },
        { "hi_left", "7.8k", 7765.0f },         { "hi_left", "9.7 kHz", 9676.0f },
        { "hi_left", "21.0", 20996.0f },        { "hi_cut_left", "8.2", 8250.0f },
        { "gain_lo_left", "2.3", 2.5f },        { "gain_lo_left", "-2.7 dB", -2.5f },
        { "gain_input_left", "0.4", 0.0f },     { "gain_input_left", "-7.5", -7.0f },
        // Hertz-shown knobs and gains take the number as it stands.
        { "lo_cut_left", "5", 18.0f },
        { "lo_cut_left", "99999", 180.0f },     { "gain_lo_left", "99", 10.0f },
        { "gain_lo_left", "-99 dB", -10.0f },   { "gain_mid_left", "  -2.5", -2.5f },
        { "gain_hi_left", ".5", 0.5f },         { "gain_output_left", "1e999", 20.0f },
        { "gain_input_left", "-1e7777777777777777777777777730", -20.0f },
        { "gain_input_left", "1e-7777777777777777777777777730", 0.0f },
    };

    for (auto& c : cases)
    {
        auto& p = parameter (c.id);
        // getValueForText returns a normalised value and sets nothing, so it is converted back to
        // compare in real units.
        EXPECT_EQ (p.convertFrom0to1 (p.getValueForText (c.typed)), c.expected) << c.id << " \"" << c.typed << "\"";
    }
}

// A mistype must not reset the unit: text without a number ("inf" and "nan"
// included) or with a unit not the control's reads as the value the parameter
// has, whatever that is; so does a switch or the mode given no choice of theirs.
TEST_F (ParameterSetTest, typedTextThatGivesNoValueKeepsTheCurrentValue)
{
    struct Case { const char* id; float current; const char* typed; };
    // A number alone is not enough for the mode: "2" is refused although 2 is a valid index, since
    // only the choice names count.
    const Case cases[] {
        { "gain_input_left", 15.0f, "abc" },    { "gain_input_right", -7.0f, "inf" },
        { "gain_mid_left", 4.5f, "nan" },       { "gain_hi_left", -9.5f, "loud" },
        { "gain_lo_left", 3.0f, "dB" },         { "gain_lo_left", 3.0f, "" },
        { "gain_lo_left", 3.0f, "-" },          { "gain_lo_left", 3.0f, "." },
        { "gain_lo_left", 3.0f, "+-3" },        { "gain_output_right", 1.0f, "-inf dB" },
        { "mid_left", 4200.0f, "NaN Hz" },      { "lo_left", 220.0f, "abc" },
        { "hi_left", 8000.0f, "kHz" },          { "hi_cut_left", 15000.0f, "" },
        { "lo_cut_left", 60.0f, "-inf" },       { "lo_cut_right", 60.0f, "k" },
        // A unit that is not the control's: the comma is no decimal separator here.
        { "gain_lo_left", 3.0f, "2,5" },        { "gain_input_left", 15.0f, "3abc" },
        { "gain_lo_left", 3.0f, "2k" },         { "mid_left", 4200.0f, "5 dB" },
        { "mid_left", 4200.0f, "3.29kabc" },
        { "in_button_left", 0.0f, "maybe" },    { "ins_button_right", 1.0f, "" },
        { "mode", 2.0f, "Mono" },               { "mode", 0.0f, "2" },
    };

    for (auto& c : cases)
    {
        auto& p = parameter (c.id);
        p.setValueNotifyingHost (p.convertTo0to1 (c.current));
        // Read back after setting, so the comparison uses what the parameter really holds after
        // its own rounding.
        const auto current = p.getValue();
        // With the default as current value, a reset to the default would look the same as keeping
        // the value, so each row must start elsewhere.
        ASSERT_NE (current, p.getDefaultValue()) << c.id;

        EXPECT_EQ (p.getValueForText (c.typed), current) << c.id << " \"" << c.typed << "\"";
    }
}

// These lookups are static and need no processor, hence no fixture.
TEST (ParameterSet, idsAndLookups)
{
    EXPECT_EQ (ParameterSet::channelId ("lo_cut", ParameterSet::Side::right), "lo_cut_right");
    EXPECT_EQ (ParameterSet::modeChoices(), juce::StringArray ({ "Dual Mono", "Stereo", "Mid Side" }));
    // A control is found by its prefix, shared by both sides; the full id with "_left" finds
    // nothing. The null check must stop the test before the pointer is used.
    ASSERT_NE (ParameterSet::findControl ("gain_hi"), nullptr);
    EXPECT_EQ (ParameterSet::findControl ("gain_hi")->interval, 0.5f);
    EXPECT_EQ (ParameterSet::findControl ("gain_hi_left"), nullptr);
}
