#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <string>
#include <vector>

//==============================================================================
/**
    demo-panel: turns the running demo's front panel from a terminal, as a
    hand on the unit would, so that the window shows it coming from the unit.

        demo-panel [--device-values] ID=VALUE...

    Values are read as the window shows them (the command line's value
    texts), or with --device-values as the unit's own: 0 to 40, and 0 to 2
    for the mode. Every assignment is checked before the first is sent.
*/
class DemoPanel
{
public:
    struct Request
    {
        /** The control socket's command lines, one for each assignment. */
        std::vector<std::string> lines;
        /** ExitCode::done when the request is good. */
        int exitCode = 0;
        juce::String problem;
    };

    /** The socket lines for the arguments that follow "demo-panel". */
    static Request parse (const juce::StringArray& arguments);

    /** Parses, sends each line to the demo at socketPath (empty: there is no
        private folder for it) and returns the exit code; failures go to
        errors, one line each, after the program's name.
    */
    static int run (const juce::StringArray& arguments, const std::string& socketPath,
                    const juce::String& programName, std::ostream& errors);

    static constexpr const char* word = "demo-panel";

private:
    DemoPanel() = delete;
};
