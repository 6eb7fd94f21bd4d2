/*
 * Checks the five 41-step frequency tables and their conversions to and from the 0 to 1 scale. Two
 * small helpers pass a table's own first and last entry as the range ends, so the cases need only
 * the value to convert. The two directions round differently: a normalised value goes to the
 * nearest step, a frequency to the next step up. Snapping is separate from both and knows whole
 * hertz only. Results are compared exactly, without a tolerance.
 */
#include "ParameterSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    struct TableCase
    {
        const char* prefix;
        const FrequencyTable& (*table)();
    };

    const TableCase tables[] {
        { "lo", lowFreqTable },
        { "mid", midFreqTable },
        { "hi", highFreqTable },
        { "lo_cut", lowCutTable },
        { "hi_cut", highCutTable },
    };

    float from0To1 (const FrequencyTable& t, float v) { return t.tableFrom0To1 ((float) t.first(), (float) t.last(), v); }
    float to0To1 (const FrequencyTable& t, float f) { return t.tableTo0To1 ((float) t.first(), (float) t.last(), f); }
}

TEST (FrequencyTable, tablesHoldTheUnitsSteps)
{
    EXPECT_EQ (lowFreqTable().entries[20], 100);
    EXPECT_EQ (midFreqTable().entries[20], 1500);
    EXPECT_EQ (highFreqTable().entries[20], 12000);
    EXPECT_EQ (highCutTable().entries[32], 24000);
    EXPECT_EQ (highCutTable().entries[33], 26500);
    EXPECT_EQ (lowCutTable().entries[5], 40);

    // From step 6 the low cut climbs evenly by 4 Hz: step 6 is 44 and step 40 is 44 + 4 * 34 =
    // 180.
    for (int i = 6; i <= 40; ++i)
        EXPECT_EQ (lowCutTable().entries[(size_t) i], 44 + 4 * (i - 6));

    for (auto& c : tables)
    {
        const auto& t = c.table();
        // The sort check below lets equal neighbours pass; two equal frequencies would show here,
        // as a map keyed by frequency would then hold fewer than 41 entries.
        EXPECT_EQ (t.indexByFrequency.size(), 41u) << c.prefix;
        EXPECT_EQ (t.frequencyByStepKey.size(), 41u) << c.prefix;
        EXPECT_EQ (t.stepKeyByFrequency.size(), 41u) << c.prefix;
        EXPECT_TRUE (std::is_sorted (t.entries.begin(), t.entries.end())) << c.prefix;
    }
}

TEST (FrequencyTable, everyStepConvertsBothWays)
{
    for (auto& c : tables)
    {
        const auto& t = c.table();

        for (int i = 0; i < FrequencyTable::numSteps; ++i)
        {
            const auto f = t.entries[(size_t) i];
            EXPECT_EQ (t.indexByFrequency.at (f), i);
            // Step keys count thousandths of the 0 to 1 range, 25 to a step: step 21 has key 525
            // and the normalised value 21 / 40 = 0.525.
            EXPECT_EQ (t.stepKeyByFrequency.at (f), 25 * i);
            EXPECT_EQ (t.frequencyByStepKey.at (25 * i), f);

            EXPECT_EQ (from0To1 (t, (float) i / 40.0f), (float) f) << c.prefix << " step " << i;
            EXPECT_EQ (to0To1 (t, (float) f), (float) (25 * i / 1000.0)) << c.prefix << " step " << i;
        }
    }
}

TEST (FrequencyTable, normalisedValuesGoToTheNearestStepAndHalfwayUp)
{
    struct Case { float normalised; float expected; };
    // A step is 0.025 wide, so the switch comes 0.0125 past it: 0.5125 * 40 = 20.5 goes up to step
    // 21 (108), 0.51 * 40 = 20.4 stays on step 20 (100). Values outside 0 to 1 end at the nearer
    // end, NaN at the first step.
    const Case cases[] {
        { 0.5f, 100.0f },
        { 0.5125f, 108.0f },
        { 0.51f, 100.0f },
        { 0.0f, 20.0f },
        { 1.0f, 420.0f },
        { 0.0124f, 20.0f },
        { 0.0126f, 22.0f },
        { 0.9874f, 395.0f },
        { 0.9876f, 420.0f },
        { -0.3f, 20.0f },
        { 1.7f, 420.0f },
        { std::numeric_limits<float>::quiet_NaN(), 20.0f },
    };

    for (auto& c : cases)
        EXPECT_EQ (from0To1 (lowFreqTable(), c.normalised), c.expected) << c.normalised;
}

TEST (FrequencyTable, frequenciesTruncateThenGoToTheNextStepUp)
{
    struct Case { float frequency; float expected; };
    // The fraction goes first: 100.7 becomes 100, a step, while 99.9 becomes 99 and rises to 100.
    // 101 rises to 108, step 21, hence 0.525.
    const Case cases[] {
        { 101.0f, 0.525f },
        { 100.7f, 0.5f },
        { 100.0f, 0.5f },
        { 99.9f, 0.5f },
        { 19.0f, 0.0f },
        { -5.0f, 0.0f },
        { 421.0f, 1.0f },
        { 1.0e30f, 1.0f },
        { std::numeric_limits<float>::infinity(), 1.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };

    for (auto& c : cases)
        EXPECT_EQ (to0To1 (lowFreqTable(), c.frequency), c.expected) << c.frequency;
}

TEST (FrequencyTable, snappingRoundsToWholeHertzWithinTheRange)
{
    struct Case { float start, end, value, expected; };
    // 103 stays although it is no step. Where start equals end, that one value is the result.
    const Case cases[] {
        { 20.0f, 420.0f, 100.4f, 100.0f },
        { 20.0f, 420.0f, 100.6f, 101.0f },
        { 20.0f, 420.0f, 100.5f, 101.0f },
        { 20.0f, 420.0f, 500.0f, 420.0f },
        { 20.0f, 420.0f, 3.0f, 20.0f },
        { 20.0f, 420.0f, 20.2f, 20.0f },
        { 20.0f, 420.0f, 103.0f, 103.0f },
        { 420.0f, 420.0f, 100.0f, 420.0f },
        { 20.0f, 420.0f, std::numeric_limits<float>::quiet_NaN(), 20.0f },
        { 20.0f, 420.0f, std::numeric_limits<float>::infinity(), 420.0f },
    };

    for (auto& c : cases)
        EXPECT_EQ (FrequencyTable::snapToWholeHertz (c.start, c.end, c.value), c.expected) << c.value;
}

TEST (FrequencyTable, rangeSnapsOnlyToWholeHertzNotToSteps)
{
    const auto range = lowFreqTable().createRange();
    EXPECT_EQ (range.start, 20.0f);
    EXPECT_EQ (range.end, 420.0f);
    EXPECT_EQ (range.snapToLegalValue (101.3f), 101.0f);
    // 101 is no step, so the way through 0 to 1 moves it: up to 0.525, then back as 108.
    EXPECT_EQ (range.convertFrom0to1 (range.convertTo0to1 (101.0f)), 108.0f);
}
