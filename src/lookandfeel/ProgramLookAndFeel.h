#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The framework's own look, with the program's copy of DejaVu Sans (regular
    and bold, printable ASCII and Latin-1) as its sans-serif typeface. Text
    looks the same on every machine, and no font is scanned or kerned while
    the window first opens. Other characters come from the system's own
    sans-serif typeface.

    While one exists it is the default look and feel, which is where the
    framework looks up every font; hold it through a
    juce::SharedResourcePointer for as long as windows are open.
*/
class ProgramLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ProgramLookAndFeel();
    ~ProgramLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    /** The name under which the system's own sans-serif typeface stands in for missing characters. */
    static constexpr const char* systemSansName = "<System Sans-Serif>";

private:
    juce::Typeface::Ptr regular, bold;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramLookAndFeel)
};
