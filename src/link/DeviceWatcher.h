#pragma once

#include "HidControlThread.h"
#include "HotplugMonitor.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    Keeps the device box in step with the units that are present: adds newly
    seen units, shows absent ones darker, disconnects when the selected unit
    vanishes and reconnects when it comes back. Runs on the message thread;
    it changes the link only by queueing commands.

    Where the system announces units coming and going, it looks as soon as
    one does and otherwise leaves the units alone. The editor's one-second
    tick makes it look where no announcement can come: everywhere when the
    system announces nothing, for units that are not device nodes (the
    virtual unit), and for a chosen unit that is present but not open, for
    example because another program holds it.
*/
class DeviceWatcher
{
public:
    static constexpr const char* noDeviceText = "None";
    static constexpr int noDeviceItemId = 1;

    DeviceWatcher (juce::ComboBox& deviceBox, HidControlThread* controlThread,
                   juce::Colour normalColour = juce::Colours::white, float darkening = 0.6f);

    /** Enumerates the units and brings the box and the link up to date. */
    void refresh();

    /** The one-second tick: refreshes when no announcement would tell of a change. */
    void tick();

    /** Whether the tick has to enumerate; see the class description. */
    bool needsLooking();

    /** Fills the box with "None" and the names, selecting currentName (or "None")
        with an asynchronous change notification.
    */
    static void fillDeviceBox (juce::ComboBox& deviceBox, const juce::String& currentName, const juce::StringArray& names);

    /** Every device name seen so far, in the order first seen. */
    void setKnownNames (const juce::StringArray& names);
    const juce::StringArray& getKnownNames() const noexcept { return knownNames; }
    const juce::StringArray& getCurrentNames() const noexcept { return currentNames; }

    juce::Colour getNormalColour() const noexcept { return normalColour; }
    /** The colour of a unit that is not present. */
    juce::Colour getDarkerColour() const noexcept { return normalColour.darker (darkening); }

private:
    void rebuildBox();
    /** Connects the unit chosen in the box when it is present and the link is not open. */
    void connectChosenUnit (const juce::StringArray& names);
    void colourItems (const juce::StringArray& names);

    juce::ComboBox& deviceBox;
    const juce::Colour normalColour;
    const float darkening;
    HidControlThread* controlThread = nullptr;
    juce::StringArray knownNames;
    juce::StringArray currentNames;
    /** Set once a unit without a device node has been seen: its changes are never announced. */
    bool unitsWithoutNodes = false;
    juce::CriticalSection refreshLock;
    HotplugMonitor hotplug { [this] { refresh(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceWatcher)
};
