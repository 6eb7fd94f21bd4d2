#pragma once

#include <juce_core/juce_core.h>

#include <memory>

//==============================================================================
/**
    One unit, one writer. A link claims its unit before opening it and gives it
    up after closing it, so that two instances of the program that choose the
    same unit (two plug-ins in one DAW, or the program beside a plug-in) never
    both write to it: the second is refused and says so.

    Within the process the claim is kept by the unit's serial number. Across
    processes it is an advisory lock on the unit's device node, which the
    system drops by itself when the holder ends, even by a crash. Lock and open
    are separate descriptions of the node, so the lock also holds between two
    copies of this code in one process (a VST3 and an LV2 in the same host).

    Windows has no such lock on a unit's path: there a named mutex per serial,
    in the user's session, holds the claim across processes. The system
    gives it up when its holder ends; one left so (abandoned) counts as free.
*/
class UnitClaim
{
public:
    UnitClaim();
    ~UnitClaim();

    /** Claims the unit with this serial, whose node is at nodePath (a node
        that cannot be opened, or a path that is not a file, is claimed within
        the process only). False when another holds it; the claim held before
        is given up either way.
    */
    bool claim (const juce::String& serial, const juce::String& nodePath);

    /** Gives the unit up; nothing happens when none is held. */
    void release();

    bool isHeld() const noexcept { return heldSerial.isNotEmpty(); }

    /** The unit's node, held open for reading and writing while claimed; -1
        when the claim has none.
    */
    int getNodeDescriptor() const noexcept { return node; }

private:
    juce::String heldSerial;
    int node = -1;

   #if JUCE_WINDOWS
    class NamedMutexHold;
    std::unique_ptr<NamedMutexHold> namedMutex;
   #endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnitClaim)
};
