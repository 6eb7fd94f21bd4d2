#pragma once

#include "FactoryPanel.h"

//==============================================================================
/** The panel of a program without an extra panel: it ignores everything. */
class NullPanel : public FactoryPanel
{
public:
    void onEditorResized() override {}
    void onEditorButtonClicked (juce::Button&) override {}
};
