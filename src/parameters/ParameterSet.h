#pragma once

#include "FrequencyTable.h"

#include <array>
#include <optional>
#include <vector>

//==============================================================================
/**
    The unit's front panel as parameters: 17 controls per channel and the
    shared mode. This is the one place that names them; everything else
    looks ids, ranges, defaults, texts and orders up here.
*/
namespace ParameterSet
{
    enum class ControlKind
    {
        toggle,    // a switch or button, off or on
        gain,      // decibels over a linear range
        frequency  // one of the unit's frequency tables
    };

    enum class ValueText
    {
        frameworkDefault,
        hertz,
        kilohertz
    };

    static constexpr int noPosition = -1;

    /** Where a control stands in the orders other than the one its parameters are
        made in. Each order counts from 0 without gaps.
    */
    struct Positions
    {
        int unitNumber;                 // the unit's number for the left channel's control, 0 to 16
        int presetPosition;             // its place in a preset file
        int knobPosition = noPosition;  // its place among a channel's knobs; none for a switch
    };

    /** One control of a channel, identical on both sides. */
    struct ChannelControl
    {
        const char* prefix;
        const char* name;
        ControlKind kind;
        float start;
        float end;
        float interval;
        float defaultValue;
        const char* unitLabel;
        const FrequencyTable& (*table)();
        ValueText valueText;
        Positions positions;
    };

    static constexpr int numChannelControls = 17;
    static constexpr int numParameters = 2 * numChannelControls + 1;

    /** The channel controls in the order their parameters are created. */
    const std::array<ChannelControl, numChannelControls>& channelControls();

    /** Looks a control up by its prefix; nullptr for an unknown prefix. */
    const ChannelControl* findControl (juce::StringRef prefix);

    /** The prefixes of the controls that have the given position, ordered by it:
        prefixesBy (&Positions::unitNumber) is the unit's numbering of a channel.
    */
    std::vector<const char*> prefixesBy (int Positions::* position);

    //==============================================================================
    enum class Side
    {
        left,
        right
    };

    static constexpr std::array<Side, 2> sides { Side::left, Side::right };

    /** "left" or "right". */
    const char* sideName (Side side);

    /** A channel parameter id: prefix, "_", side. */
    juce::String channelId (juce::StringRef prefix, Side side);

    /** The same for a channel named by its text; a name other than "left" or
        "right" gives an id that no parameter has.
    */
    juce::String channelId (juce::StringRef prefix, juce::StringRef channelName);

    inline constexpr const char* modeId = "mode";
    inline constexpr const char* modeName = "Mode";

    /** The operating modes; the index is the mode parameter's real value. */
    const juce::StringArray& modeChoices();

    enum class Mode
    {
        dualMono = 0,
        stereo = 1,
        midSide = 2
    };

    static constexpr Mode defaultMode = Mode::stereo;

    /** All 35 parameter ids in creation order. */
    const juce::StringArray& allIds();

    //==============================================================================
    /** A number as typed, and what was typed after it. */
    struct TypedNumber
    {
        double value;
        juce::String unit; // what follows the number, without the spaces between
    };

    /** The number a typed text starts with (after spaces and one sign) and the unit
        after it: "-3.5 dB" is -3.5 and "dB", "3abc" is 3 and "abc". Nothing when the
        text starts with no digit or decimal point, so "inf", "nan" and "dB" are no
        numbers; a number too large for a double is infinite, never NaN.
    */
    std::optional<TypedNumber> readTypedNumber (const juce::String& text);

    /** A whole number of hertz, as the framework writes a float: 100, 6200. */
    juce::String hertzText (float value, int maximumLength);

    /** Kilohertz with one decimal: 12000 is 12.0, 5225 is 5.2. */
    juce::String kilohertzText (float value, int maximumLength);

    /** The 35 parameters in creation order: left channel, right channel, mode. */
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
}
