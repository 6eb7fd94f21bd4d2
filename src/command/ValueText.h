#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

//==============================================================================
/**
    Parameter values as the command line reads and writes them: as the window
    shows them, "-3.5 dB", "12.0 kHz", "on", "Mid Side". Text is read as the
    window reads it (TypedValue), to the control's nearest step, but a number
    beyond the control's range is refused, not limited to it, so a script
    learns of its mistake instead of sending the unit something else.
*/
class ValueText
{
public:
    struct Reading
    {
        /** The real value; nothing when the text gives none. */
        std::optional<float> value;
        /** Why the text gives no value, naming the range or the choices. */
        juce::String problem;
    };

    /** The real value a text gives the parameter with that id: a gain in dB
        ("-3.5", "-3.5 dB"), a frequency in Hz or kHz ("4000", "4k", "4 kHz";
        a bare number below 1000 on a control shown in kHz is kHz, as the
        knob's box reads it), on or off (1 or 0, true or false), or the mode by
        its name or a short one (dual, stereo, ms). A number gives the
        control's nearest step; one beyond the range gives none.
    */
    static Reading read (const juce::String& id, const juce::String& text);

    /** The parameter's current value as the window shows it, with its unit. */
    static juce::String show (const juce::RangedAudioParameter& parameter);

    /** Whether the id names a parameter. */
    static bool isKnownId (const juce::String& id);

private:
    ValueText() = delete;
};
