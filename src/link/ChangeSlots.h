#pragma once

#include "ControlMap.h"

#include <array>
#include <atomic>
#include <vector>

//==============================================================================
/**
    The newest single change of each channel control and of the mode, handed
    from any thread to the control thread without a lock, a wait or an
    allocation: a host's audio thread applies automation through here.

    A slot holds one change; a newer one replaces it, so a control moved
    faster than the unit is written reaches it at its latest value. Changes
    are numbered from the link's one count of commands, so that the control
    thread takes them in turn with the commands it queues.
*/
class ChangeSlots
{
public:
    /** The channel controls, then the mode. */
    static constexpr int numSlots = ControlMap::numChannelControls + 1;
    static constexpr int modeSlot = ControlMap::numChannelControls;

    struct Change
    {
        int slot = -1;
        /** A device value, or for the mode slot the mode. */
        int value = 0;
        /** The echo of a change the unit reported. */
        bool fromUnit = false;
        juce::uint64 sequence = 0;
    };

    /** The slot of a channel control or a mode button; -1 for other controls. */
    static int slotOf (int control) noexcept;

    /** Keeps the change unless a newer one for its slot is waiting. */
    void put (const Change& change) noexcept;

    /** Takes the waiting change with the lowest number below before; false when there is none. */
    bool takeOldest (juce::uint64 before, Change& change) noexcept;

    /** The number of the change waiting in the slot; 0 when none is. */
    juce::uint64 waitingSequence (int slot) const noexcept;

    /** The changes waiting, oldest first; for looking, not taking. */
    std::vector<Change> waiting() const;

    void clear() noexcept;

private:
    // One word a slot: the number (0 for none) above the echo flag and the value.
    static juce::uint64 pack (const Change& change) noexcept;
    static Change unpack (int slot, juce::uint64 word) noexcept;
    static juce::uint64 sequenceOf (juce::uint64 word) noexcept { return word >> 9; }

    std::array<std::atomic<juce::uint64>, numSlots> words {};
};
