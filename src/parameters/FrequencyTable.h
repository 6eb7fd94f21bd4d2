#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>

//==============================================================================
/**
    One of the unit's frequency tables: 41 ascending frequencies in hertz, one
    per step, with the lookup maps between frequencies, step indices and step
    keys (a step key is a normalised value times 1000, so step i has key 25 i).

    Tables are built once and never change afterwards, so they can be read
    from any thread without a lock. Lookups never insert.
*/
class FrequencyTable
{
public:
    static constexpr int numSteps = 41;
    static constexpr int stepKeyIncrement = 25;
    using Entries = std::array<int, numSteps>;

    explicit FrequencyTable (const Entries& entries);

    const Entries entries;
    const std::map<int, int> indexByFrequency;
    const std::map<int, int> frequencyByStepKey;
    const std::map<int, int> stepKeyByFrequency;

    int first() const noexcept { return entries.front(); }
    int last() const noexcept { return entries.back(); }

    //==============================================================================
    /** Normalised value to frequency: the nearest step, halfway going up. */
    float tableFrom0To1 (float rangeStart, float rangeEnd, float normalised) const;

    /** Frequency to normalised value: the first step not below the whole hertz. */
    float tableTo0To1 (float rangeStart, float rangeEnd, float frequency) const;

    /** Rounds to whole hertz counted from the range start and limits to the range. */
    static float snapToWholeHertz (float rangeStart, float rangeEnd, float frequency);

    /** The parameter range over this table, from its first to its last entry. */
    juce::NormalisableRange<float> createRange() const;

private:
    JUCE_DECLARE_NON_COPYABLE (FrequencyTable)
};

//==============================================================================
const FrequencyTable& lowFreqTable();
const FrequencyTable& midFreqTable();
const FrequencyTable& highFreqTable();
const FrequencyTable& lowCutTable();
const FrequencyTable& highCutTable();
