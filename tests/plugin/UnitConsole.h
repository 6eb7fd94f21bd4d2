#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

//==============================================================================
/**
    The preloaded virtual unit's console, through tq9-unit: the test turns
    the unit's front panel and reads what the unit received, as a person with
    the unit on the desk would.
*/
class UnitConsole
{
public:
    explicit UnitConsole (juce::File tool);

    /** Runs one tq9-unit command; its output, or "error: ..." when it fails. */
    juce::String run (const juce::StringArray& words) const;

    /** The (control, value) writes the unit received since the last clear. */
    std::vector<std::pair<int, int>> received() const;

    /** The unit's device values, controls 0 to 33. */
    std::vector<int> deviceValues() const;

private:
    juce::File tool;
};
