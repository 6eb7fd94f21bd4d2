/*
 * Converts between normalised values and the frequencies of a fixed list, by lookup instead of a
 * formula. The constructor turns the list into three maps, which the two table conversions read,
 * and createRange wraps those conversions and the snapping in a range for a parameter. That range
 * holds a pointer to its table, so the table must outlive it. The tables at the end are local
 * statics, built on the first call and kept until the program ends.
 */
#include "FrequencyTable.h"

#include <algorithm>
#include <cmath>

namespace
{
    template <typename MakePair>
    std::map<int, int> buildMap (const FrequencyTable::Entries& entries, MakePair makePair)
    {
        std::map<int, int> result;

        // insert keeps the first pair for a key, so a frequency listed twice would map to its
        // lower step.
        for (int i = 0; i < FrequencyTable::numSteps; ++i)
            result.insert (makePair (i, entries[(size_t) i]));

        return result;
    }

    int stepKeyOf (int index) { return index * FrequencyTable::stepKeyIncrement; }
}

FrequencyTable::FrequencyTable (const Entries& e)
    : entries (e),
      indexByFrequency (buildMap (e, [] (int i, int f) { return std::make_pair (f, i); })),
      frequencyByStepKey (buildMap (e, [] (int i, int f) { return std::make_pair (stepKeyOf (i), f); })),
      stepKeyByFrequency (buildMap (e, [] (int i, int f) { return std::make_pair (f, stepKeyOf (i)); }))
{
    // The binary search in tableTo0To1 needs ascending entries, and first and last take the ends
    // of the list as the range.
    jassert (std::is_sorted (entries.begin(), entries.end()));
}

float FrequencyTable::tableFrom0To1 (float, float, float normalised) const
{
    // The framework limits the value to 0..1; a NaN or stray value from
    // elsewhere still lands on a step instead of reading outside the map.
    const auto v = juce::jlimit (0.0f, 1.0f, std::isnan (normalised) ? 0.0f : normalised);
    // Steps lie 0.025 apart, so adding a half before the floor picks the nearest: 0.26 gives 10.9,
    // so k is 10, the key 250 and the result the eleventh entry.
    const auto k = std::floor (v / 0.025f + 0.5f);
    const auto stepKey = (int) (k * 0.025f * 1000.0f);
    return (float) frequencyByStepKey.at (stepKey);
}

float FrequencyTable::tableTo0To1 (float, float, float frequency) const
{
    // NaN needs its own test: it compares false with both ends and would reach the cast to int,
    // which is undefined for it.
    if (std::isnan (frequency) || frequency < (float) first())
        return 0.0f;

    // Below this point the frequency is less than the last entry, so the search finds an entry and
    // its result can be dereferenced.
    if (frequency >= (float) last())
        return 1.0f;

    // The fraction is dropped before the search. In lowFreqTable 100.9 becomes 100 and gives 0.5,
    // while 101 moves up to 108, whose key 525 gives 0.525.
    const auto wholeHertz = (int) frequency;
    const auto entry = *std::lower_bound (entries.begin(), entries.end(), wholeHertz);
    return (float) (stepKeyByFrequency.at (entry) / 1000.0);
}

float FrequencyTable::snapToWholeHertz (float rangeStart, float rangeEnd, float frequency)
{
    // With a start of 20, 100.5 becomes 101. The result need not be a table entry.
    const auto snapped = std::floor (frequency - rangeStart + 0.5f) + rangeStart;

    // Written so that a NaN also ends at the range start.
    if (! (snapped > rangeStart) || rangeStart >= rangeEnd)
        return rangeStart;

    return std::min (rangeEnd, snapped);
}

juce::NormalisableRange<float> FrequencyTable::createRange() const
{
    // The two table lookups ignore the ends passed to them and use the table's own entries; the
    // snapping does use them.
    return { (float) first(), (float) last(),
             [this] (float s, float e, float v) { return tableFrom0To1 (s, e, v); },
             [this] (float s, float e, float v) { return tableTo0To1 (s, e, v); },
             [] (float s, float e, float v) { return snapToWholeHertz (s, e, v); } };
}

//==============================================================================
const FrequencyTable& lowFreqTable()
{
    // A list shorter than numSteps still compiles, with zeros for the missing entries; the order
    // check in the constructor then stops a debug build.
    static const FrequencyTable table ({ 20, 22, 24, 26, 28, 30, 33, 36, 39, 42,
                                         46, 50, 54, 58, 63, 69, 75, 81, 88, 96,
                                         100, 108, 116, 124, 134, 144, 154, 166, 178, 192,
                                         206, 222, 238, 256, 275, 296, 318, 342, 368, 395,
                                         420 });
    return table;
}

const FrequencyTable& midFreqTable()
{
    static const FrequencyTable table ({ 200, 222, 246, 272, 301, 334, 370, 410, 454, 503,
                                         558, 618, 685, 759, 841, 931, 1032, 1143, 1267, 1404,
                                         1500, 1611, 1730, 1858, 1996, 2143, 2302, 2472, 2655, 2852,
                                         3063, 3290, 3533, 3794, 4075, 4377, 4701, 5049, 5422, 5823,
                                         6200 });
    return table;
}

const FrequencyTable& highFreqTable()
{
    static const FrequencyTable table ({ 5000, 5225, 5460, 5706, 5963, 6231, 6511, 6804, 7111, 7430,
                                         7765, 8114, 8479, 8861, 9260, 9676, 10112, 10567, 11042, 11539,
                                         12000, 12456, 12929, 13421, 13931, 14460, 15009, 15580, 16172, 16786,
                                         17424, 18086, 18774, 19487, 20228, 20996, 21794, 22622, 23482, 24374,
                                         25000 });
    return table;
}

const FrequencyTable& lowCutTable()
{
    static const FrequencyTable table ({ 18, 20, 25, 30, 35, 40, 44, 48, 52, 56,
                                         60, 64, 68, 72, 76, 80, 84, 88, 92, 96,
                                         100, 104, 108, 112, 116, 120, 124, 128, 132, 136,
                                         140, 144, 148, 152, 156, 160, 164, 168, 172, 176,
                                         180 });
    return table;
}

const FrequencyTable& highCutTable()
{
    // The gaps are uneven, 250 Hz at the start but 2500 Hz from 24000 to 26500, so a position
    // follows from the index: 12000 is entry 12, key 300, normalised 0.3.
    static const FrequencyTable table ({ 8000, 8250, 8500, 8750, 9000, 9250, 9500, 9750, 10000, 10500,
                                         11000, 11500, 12000, 12500, 13000, 13500, 14000, 14500, 15000, 15500,
                                         16000, 16500, 17000, 17500, 18000, 18500, 19000, 19500, 20000, 21000,
                                         22000, 23000, 24000, 26500, 28000, 30000, 32000, 34000, 36000, 38000,
                                         40000 });
    return table;
}
