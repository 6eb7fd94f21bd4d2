#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** What a queued command asks of the control thread. */
enum class CommandKind
{
    setControl = 0,
    /** Writes the control's value as it is when the command is carried out, not
        when it was queued: a send of everything queued behind a connect must
        not undo what the unit reports while the connection is made. The
        control is a channel control, or the Dual Mono button for the mode. */
    sendCurrentValue = 1,
    disconnect = 3,
    connect = 4,
    setBrightness = 5,
    restoreHardwareState = 6
};

//==============================================================================
/** One entry of the control thread's queue. */
struct ControlCommand
{
    CommandKind kind = CommandKind::setControl;
    int control = 0;
    /** A device value (0 to 40, brightness 0 to 255); truncated when written. */
    float value = 0.0f;
    /** The pause after the write, which keeps bulk sends within the unit's pace. */
    int delayMs = 0;
    /** The device name of a connect command. */
    juce::String text;
    /** Set by the queue: the number of commands queued up to and including this one. */
    juce::uint64 sequence = 0;
    /** The echo of a change the unit reported, which the program merely follows. */
    bool fromUnit = false;
    /** Brings the unit back to the screen after a change it reported gave way
        to a newer one of the program's: no report of the unit's is its echo.
    */
    bool overrulesUnit = false;
};
