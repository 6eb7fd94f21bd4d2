#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PresetRow;

//==============================================================================
/**
    Imports preset files into a preset row's folder: each file is imported or
    refused on its own, and a file whose name a preset has already is asked
    about with the row's question, once the others are in.
*/
class PresetImport
{
public:
    explicit PresetImport (PresetRow& rowToFill) : row (rowToFill) {}

    /** Imports the files at paths as PresetRow::importPresetFiles describes. */
    juce::Result importFiles (const juce::StringArray& paths);

private:
    /** Asks about the first of the files whose names are taken, imports it as
        answered, then asks about the rest.
    */
    void askAboutTakenNames (juce::Array<juce::File> files);

    PresetRow& row;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImport)
};
