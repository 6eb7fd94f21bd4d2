/*
 * Checks the translation between parameter ids with real values and the unit's control numbers
 * with steps from 0 to 40. One test pins the numbering that the others use as indices: 17 left
 * controls, their right twins 17 numbers higher, then three mode buttons. Frequencies go through
 * lookup tables, while gains and switches are scaled linearly over the parameter's range; both
 * kinds are tested in each direction and with input outside their limits. Ranges come from the
 * parameter tree of the fixture's own TestProcessor.
 */
#include "LinkTestFixture.h"

namespace
{
    struct TableCase
    {
        // The right twin is this number plus 17, so five rows cover ten controls.
        int leftControl;
        const FrequencyTable& (*table)();
    };

    // The ten controls that send a frequency as its table step.
    const TableCase tableCases[] {
        { 0, lowFreqTable }, { 1, midFreqTable }, { 2, highFreqTable }, { 8, lowCutTable }, { 9, highCutTable },
    };

    class ControlMapTest : public ::testing::Test
    {
    protected:
        TestProcessor processor;
        // Refers into processor, which therefore has to stay declared before it.
        juce::AudioProcessorValueTreeState& tree = processor.parameters;

        juce::NormalisableRange<float> rangeOf (const juce::String& id)
        {
            return tree.getParameter (id)->getNormalisableRange();
        }
    };
}

TEST_F (ControlMapTest, numbersTheControlsInTheUnitsOrder)
{
    const auto& ids = ControlMap::controlIdList();
    // Two channels of 17 and three mode buttons make 37; the buttons have no twin, which leaves 34
    // for the counterpart table.
    ASSERT_EQ (ids.size(), 37);
    EXPECT_EQ (ControlMap::controlNumberTable().size(), 37u);
    EXPECT_EQ (ControlMap::counterpartTable().size(), 34u);

    // The unit's own numbering, which the reports it sends and takes depend on.
    const char* unitOrder[] { "lo", "mid", "hi", "gain_lo", "gain_mid", "gain_hi", "gain_input", "gain_output",
                              "lo_cut", "hi_cut", "in_button", "ins_button", "lo_switch", "mid_switch",
                              "hi_switch", "lo_cut_switch", "hi_cut_switch" };

    for (int n = 0; n < 17; ++n)
    {
        EXPECT_EQ (ids[n], juce::String (unitOrder[n]) + "_left");
        EXPECT_EQ (ids[n + 17], juce::String (unitOrder[n]) + "_right");
    }

    for (int n = 0; n < ids.size(); ++n)
        EXPECT_EQ (ControlMap::getControlNumber (ids[n]), n) << ids[n];

    // Every control of the parameter set has a number, and only those.
    for (auto& id : ParameterSet::allIds())
        EXPECT_EQ (ControlMap::hasControlNumber (id), id != ParameterSet::modeId) << id;

    EXPECT_EQ (ControlMap::getControlNumber ("dual_mono_button"), 34);
    EXPECT_EQ (ControlMap::getControlNumber ("stereo_button"), 35);
    EXPECT_EQ (ControlMap::getControlNumber ("mid_side_button"), 36);
    // An unknown id and mode both give 0, which is also the number of lo_left, so a 0 alone does
    // not prove that the id was found.
    EXPECT_EQ (ControlMap::getControlNumber ("no_such_control"), 0);
    EXPECT_EQ (ControlMap::getControlNumber ("mode"), 0);
}

TEST_F (ControlMapTest, counterpartsPairTheTwoChannels)
{
    for (int n = 0; n < 17; ++n)
    {
        EXPECT_EQ (ControlMap::getCounterpartControlNumber (n + 17), n);
        EXPECT_EQ (ControlMap::getCounterpartControlNumber (n), n + 17);
        EXPECT_EQ (ControlMap::counterpartTable().at (ControlMap::controlIdList()[n]), ControlMap::controlIdList()[n + 17]);
    }

    // Numbers without a twin stay themselves instead of reading outside the lists.
    for (int n : { 34, 35, 36, 37, 200, 255, -1 })
        EXPECT_EQ (ControlMap::getCounterpartControlNumber (n), n);
}

TEST_F (ControlMapTest, frequenciesMapToEveryTableStepBothWays)
{
    for (auto& c : tableCases)
    {
        const auto& table = c.table();

        // Both channels must use the same table, as controls 9 and 26 do for the high cut.
        for (int control : { c.leftControl, c.leftControl + 17 })
        {
            const auto& id = ControlMap::controlIdList()[control];

            for (int step = 0; step < FrequencyTable::numSteps; ++step)
            {
                const auto hz = (float) table.entries[(size_t) step];
                EXPECT_EQ (ControlMap::toDeviceValue (id, hz, tree), step) << id << " " << hz;
                EXPECT_EQ (ControlMap::toDeviceValue (id.toUpperCase(), hz, tree), step) << id;
                // The range passed does not matter to a table control.
                EXPECT_EQ (ControlMap::fromDeviceValue (control, step, -1.0f, 1.0f), hz) << id;
            }
        }
    }
}

TEST_F (ControlMapTest, frequencyConversionEdges)
{
    // Step 20 of this table is 100 Hz. The fraction is dropped before the lookup: 100.7 still
    // finds 100, where rounding would look for 101, which is no entry and gives 0.
    EXPECT_EQ (ControlMap::toDeviceValue ("lo_left", 100.0f, tree), 20);
    EXPECT_EQ (ControlMap::toDeviceValue ("lo_left", 100.7f, tree), 20);
    EXPECT_EQ (ControlMap::toDeviceValue ("lo_left", 101.0f, tree), 0);
    EXPECT_EQ (ControlMap::toDeviceValue ("LO_LEFT", 420.0f, tree), 40);
    // Converting NaN or a float beyond int's range to int is undefined in C++, so these need an
    // answer of their own: step 0, as for a frequency missing from the table.
    EXPECT_EQ (ControlMap::toDeviceValue ("lo_left", std::nanf (""), tree), 0);
    EXPECT_EQ (ControlMap::toDeviceValue ("lo_left", 1.0e20f, tree), 0);
    EXPECT_EQ (ControlMap::toDeviceValue ("lo_left", -1.0e20f, tree), 0);
    EXPECT_EQ (ControlMap::fromDeviceValue (0, 20, 0.0f, 0.0f), 100.0f);

    // Beyond the last step the last entry stands; nothing reads past the table.
    EXPECT_EQ (ControlMap::fromDeviceValue (0, 41, 20.0f, 420.0f), 420.0f);
    // Control 26 is the right high cut, 9 + 17. A step past the end gives the last entry, a
    // negative one the first.
    EXPECT_EQ (ControlMap::fromDeviceValue (26, 255, 8000.0f, 40000.0f), 40000.0f);
    EXPECT_EQ (ControlMap::fromDeviceValue (9, -3, 8000.0f, 40000.0f), 8000.0f);
}

TEST_F (ControlMapTest, gainsAndSwitchesAreLinearOverTheirRange)
{
    struct Case
    {
        const char* id;
        float value;
        int deviceValue;
    };

    // The expected step is (value - start) / (end - start) * 40. Over -10 to 10, a gain of 2.5
    // gives 12.5 / 20 * 40 = 25, and -9.5 gives 0.5 / 20 * 40 = 1. The mode has no control number
    // but is still scaled, over 0 to 2, so 1 gives 20.
    const Case cases[] {
        { "gain_lo_left", 2.5f, 25 }, { "gain_lo_left", -10.0f, 0 }, { "gain_lo_left", 0.0f, 20 },
        { "gain_lo_right", 10.0f, 40 }, { "gain_mid_left", -9.5f, 1 }, { "gain_hi_right", 1.0f, 22 },
        { "gain_input_left", -20.0f, 0 }, { "gain_input_left", 20.0f, 40 }, { "gain_output_right", 3.0f, 23 },
        { "in_button_left", 1.0f, 40 }, { "in_button_left", 0.0f, 0 }, { "hi_cut_switch_right", 1.0f, 40 },
        { "GAIN_LO_LEFT", 2.5f, 25 },
        // Values the parameter cannot hold are limited instead of leaving 0 to 40.
        { "gain_lo_left", 50.0f, 40 }, { "gain_lo_left", -50.0f, 0 }, { "gain_lo_left", std::nanf (""), 0 },
        { "gain_lo_left", std::numeric_limits<float>::infinity(), 40 },
        { "no_such_control", 5.0f, 0 }, { "mode", 1.0f, 20 },
    };

    for (auto& c : cases)
        EXPECT_EQ (ControlMap::toDeviceValue (c.id, c.value, tree), c.deviceValue) << c.id << " " << c.value;

    // Every step of every linear control comes back to the value it was made from.
    for (auto& id : ParameterSet::allIds())
    {
        const auto control = ControlMap::getControlNumber (id);
        const auto range = rangeOf (id);

        // For mode the number above is 0, that of lo_left, so its round trip would run through
        // another control's table.
        if (id == ParameterSet::modeId || tree.getParameter (id)->getNormalisableRange().interval == 0.0f)
            continue;

        for (int step = 0; step <= 40; ++step)
        {
            const auto real = ControlMap::fromDeviceValue (control, step, range.start, range.end);

            // On a range of length 1, as a switch has, only the ends 0 and 40 are compared.
            if (range.getRange().getLength() == 1.0f && step != 0 && step != 40)
                continue;

            EXPECT_EQ (ControlMap::toDeviceValue (id, real, tree), step) << id << " " << step;
        }
    }

    // One step is 20 / 40 = 0.5, so step 25 is -10 + 12.5 = 2.5.
    EXPECT_FLOAT_EQ (ControlMap::fromDeviceValue (3, 25, -10.0f, 10.0f), 2.5f);
    EXPECT_FLOAT_EQ (ControlMap::fromDeviceValue (10, 40, 0.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (ControlMap::fromDeviceValue (10, 0, 0.0f, 1.0f), 0.0f);
    // Step 200 is limited to 40; scaled as it stands it would give 90.
    EXPECT_FLOAT_EQ (ControlMap::fromDeviceValue (3, 200, -10.0f, 10.0f), 10.0f);
}

TEST_F (ControlMapTest, modeIds)
{
    // The match is exact in case, unlike the id lookup in toDeviceValue: "Mode" below is refused.
    for (auto* id : { "mode", "dual_mono_button", "stereo_button", "mid_side_button" })
        EXPECT_TRUE (ControlMap::isModeId (id)) << id;

    for (auto* id : { "lo_left", "gain_lo_right", "Mode", "" })
        EXPECT_FALSE (ControlMap::isModeId (id)) << id;
}

TEST_F (ControlMapTest, switchesAreTheButtonsOfEachChannel)
{
    // Index -1 is deliberate: StringArray returns an empty string for it, so the expected answer
    // is false.
    for (int n = -1; n <= 35; ++n)
    {
        const auto id = ControlMap::controlIdList()[n];
        // "in_button" does not occur inside "ins_button", so both are needed. Together the three
        // patterns pick 10 to 16 on the left and 27 to 33 on the right.
        const auto expected = id.contains ("_switch_") || id.contains ("in_button") || id.contains ("ins_button");
        EXPECT_EQ (ControlMap::isSwitch (n), expected) << n << " " << id;
    }
}
