#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    A small window of its own, titled with its name, at the screen's top left.
    A mouse drag inside it starts one external drag of its files; the program
    quits when that drag has finished, dropped or not.
*/
class DragSource : public juce::Component
{
public:
    DragSource (const juce::String& title, const juce::StringArray& filesToDrag);

    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    const juce::StringArray files;
    bool dragStarted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragSource)
};
