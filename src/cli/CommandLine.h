#pragma once

#include <juce_core/juce_core.h>

#include <optional>

//==============================================================================
/**
    The program's command line, for scripts: it works without a display,
    opens no window and never asks the desktop anything.
*/
class CommandLine
{
public:
    /** Carries out the command the arguments name, printing what it prints,
        and returns the exit code; nothing when there are no arguments and the
        window is to open.
    */
    static std::optional<int> run (int argc, const char* const* argv);

    /** The name the program was called by, for its messages: the last part
        of argv[0], whether that is a bare name found on the PATH, a relative
        or an absolute path, or a link.
    */
    static juce::String programNameOf (const char* argv0);

private:
    CommandLine() = delete;
};
