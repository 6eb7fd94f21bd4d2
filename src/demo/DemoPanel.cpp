/*
 * Turns ID=VALUE arguments into text lines that work the demo unit's controls, and sends them to a
 * running demo. parse checks the whole command and builds every line before run sends the first,
 * so a mistake in a later argument leaves the unit untouched. run then sends the lines in the
 * order given, stops at the first failure and returns the exit code.
 */
#include "DemoPanel.h"

#include "CliCommand.h"
#include "ControlClient.h"
#include "ControlMap.h"
#include "DemoUnit.h"
#include "ValueText.h"

#include <cmath>
#include <optional>

namespace
{
    constexpr const char* deviceValuesOption = "--device-values";

    DemoPanel::Request refuse (int exitCode, const juce::String& problem)
    {
        return { {}, exitCode, problem };
    }

    // Takes the side's ending off the id and looks up what remains. An id without such an ending
    // gives nullptr, and parse dereferences the result, so each known id other than the mode must
    // end in a side's name.
    const ParameterSet::ChannelControl* controlFor (const juce::String& id)
    {
        for (auto side : ParameterSet::sides)
        {
            const auto suffix = juce::String ("_") + ParameterSet::sideName (side);

            if (id.endsWith (suffix))
                return ParameterSet::findControl (id.dropLastCharacters (suffix.length()));
        }

        return nullptr;
    }

    // The value texts read only a control's own steps, which are the unit's,
    // so the nearest device value is the one that means the same.
    int deviceValueFor (int controlNumber, const ParameterSet::ChannelControl& control, float value)
    {
        auto distance = [&] (int deviceValue)
        {
            return std::abs (ControlMap::fromDeviceValue (controlNumber, deviceValue, control.start, control.end) - value);
        };

        int nearest = 0;

        // Tries every device value rather than inverting the mapping. The comparison is strict, so
        // of two equally near values the lower one stays.
        for (int deviceValue = 1; deviceValue <= ControlMap::maxDeviceValue; ++deviceValue)
            if (distance (deviceValue) < distance (nearest))
                nearest = deviceValue;

        return nearest;
    }

    // Digits only, so a sign, a space or a decimal point is refused, and at most three of them, so
    // the number cannot overflow. With highest at 127, "007" gives 7 while "128" and "-1" give
    // nothing.
    std::optional<int> wholeNumber (const juce::String& text, int highest)
    {
        if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
            return std::nullopt;

        const auto number = text.getIntValue();
        return number <= highest ? std::optional<int> (number) : std::nullopt;
    }

    // A turn names the control and its value, as in "turn SERIAL 5 64"; a press has only the
    // number to press, as in "press SERIAL 2".
    juce::String lineFor (const juce::String& verb, int control, std::optional<int> value = std::nullopt)
    {
        juce::String line;
        line << verb << " " << DemoUnit::serial << " " << control;

        if (value.has_value())
            line << " " << *value;

        return line;
    }
}

DemoPanel::Request DemoPanel::parse (const juce::StringArray& arguments)
{
    // The option may stand anywhere among the words. It is taken out first, or it would be read as
    // an assignment.
    auto words = arguments;
    const auto deviceValues = words.contains (deviceValuesOption);
    words.removeString (deviceValuesOption);

    if (words.isEmpty())
        return refuse (ExitCode::usage, juce::String (word) + " needs at least one ID=VALUE");

    Request request;

    for (auto& assignment : words)
    {
        // Split at the first equals sign, so "a=b=c" gives the id "a" and the text "b=c".
        const auto id = assignment.upToFirstOccurrenceOf ("=", false, false);
        const auto text = assignment.fromFirstOccurrenceOf ("=", false, false);

        if (! assignment.containsChar ('=') || ! ValueText::isKnownId (id))
            return refuse (ExitCode::usage, assignment.containsChar ('=') ? "unknown parameter \"" + id + "\""
                                                                          : "\"" + assignment + "\" is no ID=VALUE");

        const auto isMode = id == ParameterSet::modeId;
        // Modes count from 0, so three choices would make 2 the highest.
        const auto highest = isMode ? ParameterSet::modeChoices().size() - 1 : ControlMap::maxDeviceValue;
        std::optional<int> deviceValue;

        if (deviceValues)
        {
            deviceValue = wholeNumber (text, highest);

            // A bad value for a known parameter is a failure, not a usage mistake, so run prints
            // no hint about --help for it.
            if (! deviceValue.has_value())
                return refuse (ExitCode::failed, id + ": \"" + text + "\" is no device value 0 to " + juce::String (highest));
        }
        else
        {
            const auto reading = ValueText::read (id, text);

            if (! reading.value.has_value())
                return refuse (ExitCode::failed, reading.problem);

            // A mode's real value is already its index and is only rounded; a control's is matched
            // to a device value.
            deviceValue = isMode ? juce::roundToInt (*reading.value)
                                 : deviceValueFor (ControlMap::getControlNumber (id), *controlFor (id), *reading.value);
        }

        const auto line = isMode ? lineFor ("press", *deviceValue)
                                 : lineFor ("turn", ControlMap::getControlNumber (id), *deviceValue);
        request.lines.push_back (line.toStdString());
    }

    return request;
}

int DemoPanel::run (const juce::StringArray& arguments, const std::string& socketPath,
                    const juce::String& programName, std::ostream& errors)
{
    const auto request = parse (arguments);
    const auto fail = [&] (int exitCode, const juce::String& problem)
    {
        errors << programName << ": " << problem << std::endl;
        return exitCode;
    };

    // The reason, and where the whole usage is, as every other command's mistake.
    if (request.exitCode == ExitCode::usage)
    {
        fail (ExitCode::usage, request.problem);
        errors << "Try '" << programName << " --help' for more information." << std::endl;
        return ExitCode::usage;
    }

    if (request.exitCode != ExitCode::done)
        return fail (request.exitCode, request.problem);

    if (socketPath.empty())
        return fail (ExitCode::failed, "XDG_RUNTIME_DIR is not set, and a demo listens for its panel only there");

    for (auto& line : request.lines)
    {
        std::string reply;

        // Lines already sent are not taken back when a later one fails.
        if (! ControlClient::request (socketPath, line, reply))
            return fail (ExitCode::failed, "no demo is running (nothing answers at " + juce::String (socketPath)
                                               + "; start one with --demo)");

        // rfind from position 0 tests only the start of the reply, so "error:" further on does not
        // count.
        if (reply.rfind ("error:", 0) == 0)
            return fail (ExitCode::failed, juce::String (reply).trimEnd());
    }

    return ExitCode::done;
}
