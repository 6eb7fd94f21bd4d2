#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The program's about box: its title, its text and the formats it comes in. */
struct AboutBox
{
    /** Shows the box; it closes with its button. */
    static void show();

    static juce::String getTitle();
    static juce::String getText();

    /** The formats as the text names them: "VST3", "VST3 or LV2", "VST3, LV2 or AU". */
    static juce::String describePluginFormats (const juce::StringArray& formats);
};
