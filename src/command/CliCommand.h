#pragma once

#include <juce_core/juce_core.h>

#include <vector>

//==============================================================================
/** How the command line ends: scripts test these. */
namespace ExitCode
{
    constexpr int done = 0;
    constexpr int failed = 1;
    constexpr int usage = 2;
}

//==============================================================================
/** One command of the command line, parsed and checked, ready to be carried
    out here or, later, by the instance that holds the unit.
*/
struct CliCommand
{
    enum class Verb
    {
        help,
        version,
        list,
        get,
        set,
        loadPreset,
        savePreset,
        dump,
        apply
    };

    /** A parameter and the real value it is to take, already checked against its range. */
    struct Setting
    {
        juce::String id;
        float value = 0.0f;
    };

    Verb verb = Verb::help;
    /** The parameters get reads; empty for all of them. */
    juce::StringArray ids;
    std::vector<Setting> settings;
    /** The preset's name. */
    juce::String presetName;
    /** "left" or "right" for the preset verbs. */
    juce::String channel;
    /** Whether save-preset replaces a preset of the name, moving the old file to the trash. */
    bool force = false;
    /** The state document apply reads, as the command line names it. */
    juce::File file;
    /** Whether apply reads its document from standard input: its file was "-" or /dev/stdin. */
    bool documentOnStdin = false;
    /** The state document apply installs, as text: what the command line
        read from its file, or what came through the socket. */
    juce::String document;
    /** The unit chosen with --unit; empty when none was. */
    juce::String unitSerial;
    bool json = false;
    /** The words the command was read from, which reach the instance holding the unit as they are. */
    juce::StringArray words;

    /** Whether carrying the command out needs a unit. */
    bool needsUnit() const noexcept { return verb != Verb::help && verb != Verb::version; }
};
