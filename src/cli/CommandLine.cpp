#include "CommandLine.h"

#include "CommandExecutor.h"
#include "CommandParser.h"

#include <iostream>
#include <sstream>

namespace
{
    // Every line of a failure starts with the program's name, as the tools around it do.
    void printFailure (const juce::String& programName, const juce::String& reasons)
    {
        for (auto& line : juce::StringArray::fromLines (reasons.trimEnd()))
            std::cerr << programName << ": " << line << std::endl;
    }

    int carryOut (const CliCommand& command, const juce::String& programName)
    {
        // The message thread without a window: the link posts its changes there.
        const juce::ScopedJuceInitialiser_GUI framework;
        std::ostringstream failures;
        int exitCode = ExitCode::failed;

        {
            AudioPluginAudioProcessor processor;
            CommandExecutor executor (processor, std::cout, failures, CommandExecutor::defaultFolders());
            exitCode = executor.execute (command);
        }

        std::cout.flush();
        printFailure (programName, failures.str());
        return exitCode;
    }
}

std::optional<int> CommandLine::run (int argc, const char* const* argv)
{
    if (argc <= 1)
        return std::nullopt;

    const auto programName = juce::File (juce::CharPointer_UTF8 (argv[0])).getFileNameWithoutExtension();
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    const auto parsed = CommandParser::parse (arguments);

    if (! parsed.command.has_value())
    {
        printFailure (programName, parsed.problem);

        if (parsed.exitCode == ExitCode::usage)
            std::cerr << CommandParser::usage (programName) << std::flush;

        return parsed.exitCode;
    }

    switch (parsed.command->verb)
    {
        case CliCommand::Verb::help:
            std::cout << CommandParser::usage (programName) << std::flush;
            return ExitCode::done;

        case CliCommand::Verb::version:
            std::cout << CommandParser::versionText() << std::endl;
            return ExitCode::done;

        case CliCommand::Verb::list:
        case CliCommand::Verb::get:
        case CliCommand::Verb::set:
        case CliCommand::Verb::loadPreset:
        case CliCommand::Verb::savePreset:
        case CliCommand::Verb::dump:
        case CliCommand::Verb::apply:
        case CliCommand::Verb::listPresets:
        case CliCommand::Verb::importPreset:
        case CliCommand::Verb::exportPreset:
        case CliCommand::Verb::renamePreset:
        case CliCommand::Verb::deletePreset:
            break;
    }

    return carryOut (*parsed.command, programName);
}
