#pragma once

#include "CliCommand.h"

#include <optional>

//==============================================================================
/**
    Reads the command line's words into a command, checking every value
    before anything is carried out: a command with one bad value writes nothing.
*/
class CommandParser
{
public:
    struct Result
    {
        /** The command; nothing when the words make none. */
        std::optional<CliCommand> command;
        /** ExitCode::usage for words that make no command, ExitCode::failed for a bad value. */
        int exitCode = ExitCode::done;
        /** One line saying what is wrong. */
        juce::String problem;
    };

    /** The words after the program's name. */
    static Result parse (const juce::StringArray& arguments);

    /** What --help prints: the verbs, the options and the parameter ids. */
    static juce::String usage (const juce::String& programName);

    /** What --version prints: the program's name and version. */
    static juce::String versionText();

private:
    CommandParser() = delete;
};
