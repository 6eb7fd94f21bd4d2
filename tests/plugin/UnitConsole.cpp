/*
 * Asks the command-line tool for each answer in a fresh child process and turns the printed text
 * into numbers. All process work is in run, which blocks until the tool's output ends. received
 * and deviceValues pick fields out of its lines and skip lines of another shape.
 */
#include "UnitConsole.h"

UnitConsole::UnitConsole (juce::File toolToUse)
    : tool (std::move (toolToUse))
{
}

juce::String UnitConsole::run (const juce::StringArray& words) const
{
    juce::StringArray command { tool.getFullPathName() };
    command.addArray (words);

    juce::ChildProcess process;

    if (! process.start (command))
        return "error: cannot start " + tool.getFullPathName();

    // Drain the output before asking for the exit code: a tool blocked on a full pipe could not
    // finish.
    const auto output = process.readAllProcessOutput();
    return process.getExitCode() == 0 ? output : "error: " + output;
}

std::vector<std::pair<int, int>> UnitConsole::received() const
{
    // Lines like "     12.5 ms  2 3 30 0 0 ...": report id, control, value.
    std::vector<std::pair<int, int>> writes;

    for (auto& line : juce::StringArray::fromLines (run ({ "record" })))
    {
        auto fields = juce::StringArray::fromTokens (line, false);
        fields.removeEmptyStrings();

        // The sample line above splits into "12.5", "ms", "2", "3", "30", so it yields the pair
        // (3, 30).
        if (fields.size() >= 5 && fields[1] == "ms")
            writes.emplace_back (fields[3].getIntValue(), fields[4].getIntValue());
    }

    return writes;
}

std::vector<int> UnitConsole::deviceValues() const
{
    std::vector<int> values;

    for (auto& line : juce::StringArray::fromLines (run ({ "state" })))
    {
        if (! line.startsWith ("values"))
            continue;

        auto fields = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("values", false, false), false);
        fields.removeEmptyStrings();

        for (auto& field : fields)
            values.push_back (field.getIntValue());
    }

    return values;
}
