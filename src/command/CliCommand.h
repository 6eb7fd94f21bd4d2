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
        apply,
        listPresets,
        importPreset,
        exportPreset,
        renamePreset,
        deletePreset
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
    /** The name rename-preset gives the preset. */
    juce::String newPresetName;
    /** The preset files import-preset reads, as the command line names them. */
    juce::Array<juce::File> presetFiles;
    /** "left" or "right" for the preset verbs. */
    juce::String channel;
    /** Whether save-preset or import-preset replaces a preset of the name,
        moving the old file to the trash, or export-preset an existing file. */
    bool force = false;
    /** The state document apply reads, or the file export-preset writes, as the command line names it. */
    juce::File file;
    /** Whether export-preset writes the preset to standard output: its file was "-". */
    bool presetOnStdout = false;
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

    /** Whether the command works on preset files alone, with no unit. */
    bool worksOnPresetFiles() const noexcept
    {
        return verb == Verb::listPresets || verb == Verb::importPreset || verb == Verb::exportPreset
               || verb == Verb::renamePreset || verb == Verb::deletePreset;
    }

    /** Whether carrying the command out needs a unit. */
    bool needsUnit() const noexcept { return verb != Verb::help && verb != Verb::version && ! worksOnPresetFiles(); }
};
