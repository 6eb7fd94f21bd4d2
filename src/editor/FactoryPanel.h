#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** Lets an extra panel follow the editor's layout and button clicks. */
class FactoryPanel
{
public:
    virtual ~FactoryPanel() = default;

    /** Called at the end of every layout of the editor. */
    virtual void onEditorResized() = 0;

    /** Called for every click on a button the editor listens to. */
    virtual void onEditorButtonClicked (juce::Button& button) = 0;
};
