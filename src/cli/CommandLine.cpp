#include "CommandLine.h"

#include "CommandExecutor.h"
#include "CommandParser.h"
#include "ProductInfo.h"

#include <cerrno>
#include <cstring>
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

    /** Sends what was printed on to standard output; the reason when it could
        not get there (a full disk, a closed output). */
    juce::String flushOutput()
    {
        std::cout.flush();
        return std::cout.good() ? juce::String() : "cannot write to standard output: " + juce::String (std::strerror (errno));
    }

    /** The exit code, a failure when a done command's output was lost: a script
        must not take that for success. A failed command keeps its own reason. */
    int finish (int exitCode, const juce::String& outputProblem, const juce::String& programName)
    {
        if (outputProblem.isEmpty() || exitCode != ExitCode::done)
            return exitCode;

        printFailure (programName, outputProblem);
        return ExitCode::failed;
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

        const auto outputProblem = flushOutput();
        printFailure (programName, failures.str());
        return finish (exitCode, outputProblem, programName);
    }
}

std::optional<int> CommandLine::run (int argc, const char* const* argv)
{
    if (argc <= 1)
        return std::nullopt;

    const auto programName = programNameOf (argv[0]);
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    const auto parsed = CommandParser::parse (arguments);

    if (! parsed.command.has_value())
    {
        printFailure (programName, parsed.problem);

        // The reason, and where the whole usage is: it would push the reason off the screen.
        if (parsed.exitCode == ExitCode::usage)
            std::cerr << "Try '" << programName << " --help' for more information." << std::endl;

        return parsed.exitCode;
    }

    switch (parsed.command->verb)
    {
        case CliCommand::Verb::help:
            std::cout << CommandParser::usage (programName);
            return finish (ExitCode::done, flushOutput(), programName);

        case CliCommand::Verb::version:
            std::cout << CommandParser::versionText() << "\n";
            return finish (ExitCode::done, flushOutput(), programName);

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

juce::String CommandLine::programNameOf (const char* argv0)
{
    // Not through juce::File, which takes any path for an absolute one.
    auto name = juce::String (juce::CharPointer_UTF8 (argv0 != nullptr ? argv0 : "")).fromLastOccurrenceOf ("/", false, false);

   #if JUCE_WINDOWS
    name = name.fromLastOccurrenceOf ("\\", false, false);

    if (name.endsWithIgnoreCase (".exe"))
        name = name.dropLastCharacters (4);
   #endif

    return name.isNotEmpty() ? name : juce::String (ProductInfo::commandName);
}
