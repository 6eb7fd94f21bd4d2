#pragma once

#include "ParameterSet.h"

#include <optional>

//==============================================================================
/**
    A value typed as text, read the same way wherever it is typed: in a knob's
    value box, in a host's field, on the command line. A gain is read in dB
    ("-3.5", "-3.5 dB"), a frequency in Hz or kHz ("7765", "7.8k", "7.8 kHz";
    a bare number below 1000 on a control shown in kHz is kHz), a switch as
    on or off (1 or 0, true or false), the mode by its name or a short one
    (dual, stereo, ms). A number gives the control's nearest step, so the text
    the window shows for a step gives that step back.

    Each caller decides what a number beyond the range means: the window and
    hosts take the range's end, the command line refuses it.
*/
class TypedValue
{
public:
    struct Reading
    {
        /** The step read: the one nearest the number, or the range's nearer
            end for a number beyond it. Nothing when the text gives no value.
        */
        std::optional<float> value;

        /** The number lay beyond the range; value holds the range's end. */
        bool outsideRange = false;

        /** Why the text gives no value, or that it lay beyond the range, with
            the range or the choices named: "is outside -10 to 10 dB". It
            follows the text quoted, which the caller puts before it.
        */
        juce::String problem;
    };

    /** Reads a channel control's value. */
    static Reading read (const ParameterSet::ChannelControl& control, const juce::String& text);

    /** Reads the mode: the index of one of its choices. */
    static Reading readMode (const juce::String& text);

    /** Reads the value of the parameter with that id; an unknown id gives no value. */
    static Reading read (const juce::String& id, const juce::String& text);

    /** The channel control of a parameter id such as "hi_cut_left"; nullptr for another id. */
    static const ParameterSet::ChannelControl* findChannelControl (const juce::String& id);

    /** What the window shows after a control's value: " dB", " Hz", " kHz"; nothing for a switch. */
    static juce::String unitSuffix (const ParameterSet::ChannelControl& control);

    /** The control's range as the window shows values: "-10 to 10 dB", "5.0 kHz to 25.0 kHz". */
    static juce::String rangeText (const ParameterSet::ChannelControl& control);

    /** A switch's values as the command line shows them: index 0 off, 1 on. */
    static const juce::StringArray& switchTexts();

private:
    TypedValue() = delete;
};
