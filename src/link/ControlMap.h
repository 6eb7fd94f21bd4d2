#pragma once

#include "ParameterSet.h"

#include <map>

//==============================================================================
/**
    The unit's numbering of its controls and the conversion between parameter
    values and the unit's device values (0 to 40).

    Pure functions over constant tables that are built once; safe to call from
    any thread.
*/
namespace ControlMap
{
    /** Controls 0 to 33 mirror the channel parameters; the right channel's are the left's plus 17. */
    static constexpr int numChannelControls = 2 * ParameterSet::numChannelControls;
    static constexpr int dualMonoButton = numChannelControls;
    static constexpr int stereoButton = dualMonoButton + 1;
    static constexpr int midSideButton = dualMonoButton + 2;
    /** Controls that have an id: the channel controls and the three mode buttons. */
    static constexpr int numControls = midSideButton + 1;
    static constexpr int brightnessControl = numControls;
    static constexpr int firstNotifierControl = 38;
    static constexpr int secondNotifierControl = 40;

    static constexpr int maxDeviceValue = 40;
    static constexpr int maxBrightness = 255;
    /** The value that presses a mode button. */
    static constexpr int buttonPress = maxDeviceValue;

    inline constexpr const char* dualMonoButtonId = "dual_mono_button";
    inline constexpr const char* stereoButtonId = "stereo_button";
    inline constexpr const char* midSideButtonId = "mid_side_button";

    /** Id to control number, 37 entries. */
    const std::map<juce::String, int>& controlNumberTable();

    /** The 37 ids in control-number order. */
    const juce::StringArray& controlIdList();

    /** Each channel id to its twin on the other channel, 34 entries. */
    const std::map<juce::String, juce::String>& counterpartTable();

    //==============================================================================
    /** The control number of an id; 0 for an id the unit does not know. */
    int getControlNumber (const juce::String& id);

    /** Whether the id is one of the 34 channel controls or the three mode buttons. */
    bool hasControlNumber (const juce::String& id);

    /** The control number of the other channel's twin; the number itself when it has none. */
    int getCounterpartControlNumber (int controlNumber);

    /** True for the right channel's controls, which follow the left's in Stereo. */
    bool isRightChannelControl (int controlNumber);

    /** A parameter's real value as a device value, always 0 to 40.

        Frequencies are sent as their table step (ids compared ignoring case);
        a frequency that is not a table entry, an unknown id or a NaN gives 0.
        Other controls are spread linearly over the parameter's range and
        limited to it.
    */
    int toDeviceValue (const juce::String& id, float value, juce::AudioProcessorValueTreeState& parameters);

    /** A device value as a real value. Device values above 40 count as 40, so
        the result always lies within the control's table or range.
    */
    float fromDeviceValue (int controlNumber, int deviceValue, float rangeStart, float rangeEnd);

    /** The tree's own atomic copy of a parameter's real value: exact (a table
        frequency stays a whole number) and safe to read from any thread; 0 for
        an unknown id.
    */
    float realValueOf (juce::AudioProcessorValueTreeState& parameters, const juce::String& id);

    /** True for the mode parameter and the three mode buttons. */
    bool isModeId (const juce::String& id);

    /** True for the channel controls that are on/off switches (device value 0 or 40). */
    bool isSwitch (int controlNumber);

    /** Builds every lookup table now. They are built once, on first use, under
        a lock: first use must not be a host's audio thread.
    */
    void prepareTables();
}
