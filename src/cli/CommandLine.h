#pragma once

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

private:
    CommandLine() = delete;
};
