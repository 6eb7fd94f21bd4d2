/*
 * Keeps one 64-bit atomic word per slot, into which a whole change is packed, so that a single
 * compare-and-exchange publishes or takes it. Writers replace a word only with a higher sequence
 * number, and the taker empties the word with the lowest one. A sequence of 0 marks an empty slot,
 * so numbering must start at 1.
 */
#include "ChangeSlots.h"

#include <algorithm>

juce::uint64 ChangeSlots::pack (const Change& change) noexcept
{
    // Sequence 3 from the unit with value 40 packs to 1536 + 256 + 40 = 1832. The mask keeps a
    // value outside 0 to 255 from spilling into the flag and the sequence.
    return (change.sequence << 9) | (change.fromUnit ? 0x100u : 0u) | (juce::uint64) (change.value & 0xff);
}

ChangeSlots::Change ChangeSlots::unpack (int slot, juce::uint64 word) noexcept
{
    return { slot, (int) (word & 0xff), (word & 0x100u) != 0, sequenceOf (word) };
}

int ChangeSlots::slotOf (int control) noexcept
{
    if (juce::isPositiveAndBelow (control, ControlMap::numChannelControls))
        return control;

    // Buttons 34 to 36 share slot 34, so a newer mode replaces a waiting one.
    if (control >= ControlMap::dualMonoButton && control <= ControlMap::midSideButton)
        return modeSlot;

    return -1;
}

void ChangeSlots::put (const Change& change) noexcept
{
    if (! juce::isPositiveAndBelow (change.slot, numSlots) || change.sequence == 0)
        return;

    auto& word = words[(size_t) change.slot];
    const auto packed = pack (change);
    // A failed exchange reloads current, so the loop compares again with whatever landed.
    auto current = word.load();

    // Two threads may race for a slot: the newer change stays, whichever lands first.
    while (sequenceOf (current) < change.sequence)
        if (word.compare_exchange_weak (current, packed))
            return;
}

bool ChangeSlots::takeOldest (juce::uint64 before, Change& change) noexcept
{
    for (;;)
    {
        int oldest = -1;
        juce::uint64 oldestWord = 0;

        for (int slot = 0; slot < numSlots; ++slot)
        {
            const auto word = words[(size_t) slot].load();
            const auto sequence = sequenceOf (word);

            if (sequence != 0 && sequence < before && (oldest < 0 || sequence < sequenceOf (oldestWord)))
            {
                oldest = slot;
                oldestWord = word;
            }
        }

        if (oldest < 0)
            return false;

        // A newer change landed meanwhile: look again.
        if (words[(size_t) oldest].compare_exchange_strong (oldestWord, 0))
        {
            change = unpack (oldest, oldestWord);
            return true;
        }
    }
}

juce::uint64 ChangeSlots::waitingSequence (int slot) const noexcept
{
    return juce::isPositiveAndBelow (slot, numSlots) ? sequenceOf (words[(size_t) slot].load()) : 0;
}

std::vector<ChangeSlots::Change> ChangeSlots::waiting() const
{
    std::vector<Change> result;

    for (int slot = 0; slot < numSlots; ++slot)
        if (const auto word = words[(size_t) slot].load(); sequenceOf (word) != 0)
            result.push_back (unpack (slot, word));

    // Slots are read one after another, so the list is no snapshot of a single moment.
    std::sort (result.begin(), result.end(), [] (const Change& a, const Change& b) { return a.sequence < b.sequence; });
    return result;
}

void ChangeSlots::clear() noexcept
{
    for (auto& word : words)
        word = 0;
}
