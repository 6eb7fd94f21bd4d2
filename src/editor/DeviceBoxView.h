#pragma once

#include "DeviceWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    Shows the processor's device watcher in the device box: "None" and every
    unit seen, absent units darker, the chosen unit selected. It only shows;
    the editor hands the user's choice to the watcher.
*/
class DeviceBoxView : private DeviceWatcher::Listener
{
public:
    static constexpr int noDeviceItemId = 1;

    DeviceBoxView (juce::ComboBox& deviceBox, DeviceWatcher& watcher,
                   juce::Colour normalColour = juce::Colours::white, float darkening = 0.6f);
    ~DeviceBoxView() override;

    /** Looks for the units and fills the box afresh with the chosen one selected. */
    void showUnits();

    /** The box's text: darker while a unit is chosen but not open. */
    void showConnection (bool connected);

    /** Fills the box with "None" and the names, selecting currentName (or "None")
        with an asynchronous change notification.
    */
    static void fillDeviceBox (juce::ComboBox& deviceBox, const juce::String& currentName, const juce::StringArray& names);

    juce::Colour getNormalColour() const noexcept { return normalColour; }
    /** The colour of a unit that is not present. */
    juce::Colour getDarkerColour() const noexcept { return normalColour.darker (darkening); }

private:
    void unitsChanged() override;
    void rebuildBox();
    void colourItems();

    juce::ComboBox& deviceBox;
    DeviceWatcher& watcher;
    const juce::Colour normalColour;
    const float darkening;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceBoxView)
};
