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

    /** Where the words come from. The command line names apply's document
        by its file; the socket to the instance holding the unit carries the
        document itself, as "apply --document TEXT", and never a path: the
        holder opens no file for a command. Each refuses the other's form.
    */
    enum class Origin
    {
        commandLine,
        holderSocket
    };

    /** The words after the program's name. */
    static Result parse (const juce::StringArray& arguments, Origin origin = Origin::commandLine);

    /** The option that carries apply's document through the socket. */
    static constexpr const char* documentOption = "--document";

    /** What --help prints: the verbs, the options and the parameter ids. */
    static juce::String usage (const juce::String& programName);

    /** What --version prints: the program's name and version. */
    static juce::String versionText();

private:
    CommandParser() = delete;
};
