/*
 * Imports a batch of files in two passes. The first imports or refuses each file straight away and
 * sets aside the readable ones whose name a preset already has. The second takes those one
 * question at a time, each answer leading on to the next, so it may still be under way when
 * importFiles has returned.
 */
#include "PresetImport.h"

#include "PresetRow.h"

juce::Result PresetImport::importFiles (const juce::StringArray& paths)
{
    auto& presetManager = row.getPresetManager();
    juce::StringArray refused;
    juce::Array<juce::File> taken;

    for (const auto& path : paths)
    {
        // A file is made only from a full path.
        if (! juce::File::isAbsolutePath (path))
        {
            refused.add ("The preset \"" + path + "\" was not imported: its path is not a full one.");
            continue;
        }

        const juce::File file (path);

        // Only a file that could be imported is asked about, once the others are in.
        auto imported = presetManager.checkPresetFile (file);

        // The look-up comes after the earlier files went in, so the second of two files that share
        // a new name is asked about as well. A file with a name that checkPresetName refuses gets
        // no question: it goes to importPreset, whose result counts.
        if (imported.wasOk() && presetManager.findPreset (PresetManager::getPresetName (file)).isNotEmpty()
            && presetManager.checkPresetName (PresetManager::getPresetName (file)).wasOk())
            taken.add (file);
        else if (imported.wasOk())
            imported = presetManager.importPreset (file);

        if (imported.failed())
            refused.add (imported.getErrorMessage());
    }

    row.refreshBothBoxes();
    askAboutTakenNames (std::move (taken));
    // Tells of the first pass alone: a failure in the second goes to row.onImportFailure.
    return refused.isEmpty() ? juce::Result::ok() : juce::Result::fail (refused.joinIntoString ("\n"));
}

void PresetImport::askAboutTakenNames (juce::Array<juce::File> files)
{
    if (files.isEmpty())
        return;

    auto& presetManager = row.getPresetManager();
    // Each call takes one file off the list, which is what ends the recursion.
    const auto file = files.removeAndReturn (0);
    const auto name = PresetManager::getPresetName (file);
    const auto existing = presetManager.findPreset (name);

    // Taken by none any more: imported as it is.
    if (existing.isEmpty())
    {
        if (const auto imported = presetManager.importPreset (file); imported.failed() && row.onImportFailure != nullptr)
            row.onImportFailure (imported);

        row.refreshBothBoxes();
        return askAboutTakenNames (std::move (files));
    }

    const auto freeName = presetManager.getFreeName (name);

    // The box goes with the row: an answer after it is gone does nothing.
    const juce::Component::SafePointer<juce::Component> box (&row.getPresetBox());

    row.showQuestion (PresetMessages::createImportQuestion (existing, file, freeName, box),
                      [this, box, file, freeName, files] (int answer)
    {
        // This object is a member of the row, as the box is, so the check has to come before any
        // use of it.
        if (box == nullptr)
            return;

        auto& manager = row.getPresetManager();
        // "Cancel" leaves this ok: nothing is reported, and the next file is still asked about.
        auto imported = juce::Result::ok();

        if (answer == 1)
            imported = manager.importPreset (file, PresetManager::Existing::replace);
        else if (answer == 2)
            imported = freeName.isNotEmpty()
                           ? manager.importPreset (file, PresetManager::Existing::refuse, freeName)
                           : juce::Result::fail ("The preset " + file.getFullPathName()
                                                 + " was not imported: no free name is left beside it.");

        row.refreshBothBoxes();

        if (imported.failed() && row.onImportFailure != nullptr)
            row.onImportFailure (imported);

        askAboutTakenNames (files);
    });
}
