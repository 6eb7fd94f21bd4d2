/*
 * Runs the manager's save, rename, delete, export and import on real files in a scratch folder and
 * checks three things after each: the result's message, the exact folder listing and the current
 * preset name. Tests that delete or replace first point the trash at a scratch place, and that
 * redirection has to exist before the first such call. Refusals are checked as strictly as
 * successes: a refused call must leave files and name alone. Many tests change a gain between two
 * writes, so that the old and the new file can be told apart by their content.
 */
#include "PresetRig.h"
#include "PresetNameCases.h"
#include "PresetNames.h"
#include "SafeXmlParser.h"
#include "ScopedEnvironmentVariable.h"

// A name that cannot be a plain file name on every system is refused with the
// reason before anything is written.
TEST (PresetFiles, namesThatCannotBeFileNamesAreRefusedBeforeAnythingIsWritten)
{
    PresetRig rig;

    for (const auto& c : PresetNameCases::checks())
    {
        SCOPED_TRACE ("\"" + c.name + "\"");
        const auto saved = rig.manager.savePreset (c.name, "left");

        if (c.reason == nullptr)
        {
            // checkPresetName and savePreset must agree on each name, since the first lets a
            // caller ask before the second writes.
            EXPECT_TRUE (rig.manager.checkPresetName (c.name).wasOk());
            EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
            EXPECT_EQ (listing (rig.presetFolder), juce::StringArray (c.name + ".preset"));
            // Clears the folder, as the next case again expects to find only its own file or none.
            rig.presetFolder.getChildFile (c.name + ".preset").deleteFile();
            continue;
        }

        EXPECT_EQ (rig.manager.checkPresetName (c.name).getErrorMessage(), c.reason);
        EXPECT_EQ (saved.getErrorMessage(), "The preset \"" + c.name + "\" was not saved: " + c.reason);
        EXPECT_EQ (listing (rig.presetFolder), juce::StringArray());
        // The root is listed as well: a name holding a separator could otherwise put a file beside
        // the preset folder without being noticed.
        EXPECT_EQ (listing (rig.root), juce::StringArray ({ "logs", "presets" }));
    }
}

TEST (PresetFiles, renamingMovesThePresetAndItsCurrentName)
{
    PresetRig rig;
    rig.setValue ("gain_lo_left", 4.0f);
    rig.manager.savePreset ("Warm", "left");
    // Taken before the rename to show that the file is moved with its content as it is, not
    // written again from the current parameters.
    const auto text = rig.presetFolder.getChildFile ("Warm.preset").loadFileAsString();

    ASSERT_TRUE (rig.manager.renamePreset ("Warm", "Hot").wasOk());
    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray ("Hot.preset"));
    EXPECT_EQ (rig.presetFolder.getChildFile ("Hot.preset").loadFileAsString(), text);
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Hot");

    // A change of case alone is a rename too; a preset not current leaves the current name.
    rig.manager.getCurrentPresetName() = "Other";
    // The new name matches the preset's own file when case is ignored, so the check for a taken
    // name must not count the preset that is being renamed.
    ASSERT_TRUE (rig.manager.renamePreset ("Hot", "HOT").wasOk());
    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray ("HOT.preset"));
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Other");
}

// A rename that is refused says why and leaves every file as it was.
TEST (PresetFiles, aRefusedRenameSaysWhyAndChangesNothing)
{
    PresetRig rig;
    rig.manager.savePreset ("a", "left");
    rig.manager.savePreset ("b", "left");
    // A folder with a preset's file name. It is no preset, yet it holds the name, and the message
    // for it differs from the one for a taken preset name.
    rig.presetFolder.getChildFile ("Folder.preset").createDirectory();
    // The last save made "b" current. Setting "a" lets the loop see whether a refused rename of
    // the current preset changes the name after all.
    rig.manager.getCurrentPresetName() = "a";
    const auto before = listing (rig.presetFolder);
    const auto aFile = rig.presetFolder.getChildFile ("a.preset").getFullPathName();

    struct Case { const char* name; const char* newName; juce::String message; };
    const Case cases[] {
        { "a", "b", "The preset " + aFile + " was not renamed: a preset named \"b\" is already in the preset folder." },
        { "a", "B", "The preset " + aFile + " was not renamed: a preset named \"b\" is already in the preset folder." },
        { "a", "Folder", "The preset " + aFile + " was not renamed: \"Folder.preset\" is already in the preset folder." },
        { "a", "live/kick", "The preset " + aFile + " was not renamed: a preset name cannot contain \"/\", which separates folders." },
        { "a", "", "The preset " + aFile + " was not renamed: a preset needs a name." },
        { "Gone", "c", "The preset " + rig.presetFolder.getChildFile ("Gone.preset").getFullPathName()
                           + " was not renamed: the file does not exist." },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (rig.manager.renamePreset (c.name, c.newName).getErrorMessage(), c.message);
        // One snapshot serves all the cases, so a stray file left by one of them also shows in
        // those that follow.
        EXPECT_EQ (listing (rig.presetFolder), before) << c.newName;
        EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "a") << c.newName;
    }
}

// Deleting moves the file to the desktop's trash in the user's data folder,
// with the record a file manager restores it from; the tests' trash is a
// scratch one.
TEST (PresetFiles, deletingMovesThePresetToTheTrash)
{
    PresetRig rig;
    // Declared after the rig, because it is made in the rig's root and must be gone before the rig
    // is.
    const ScratchTrash trash (rig.root);
    rig.setValue ("gain_lo_left", 4.0f);
    rig.manager.savePreset ("Warm Vocal", "left");
    const auto text = rig.presetFolder.getChildFile ("Warm Vocal.preset").loadFileAsString();

    ASSERT_TRUE (rig.manager.deletePreset ("Warm Vocal").wasOk());

    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray());
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "");
    EXPECT_EQ (trash.files.getChildFile ("Warm Vocal.preset").loadFileAsString(), text);

    // Without trimEnd a line end at the close of the record could count as a further, empty line
    // and spoil the count of three.
    const auto record = juce::StringArray::fromLines (trash.info.getChildFile ("Warm Vocal.preset.trashinfo").loadFileAsString().trimEnd());
    ASSERT_EQ (record.size(), 3);
    EXPECT_EQ (record[0], "[Trash Info]");
    // The record holds the original path percent-encoded, so the space in the name becomes %20.
    // The scratch folder's own path is compared as it stands and must need no encoding.
    EXPECT_EQ (record[1], "Path=" + rig.presetFolder.getFullPathName() + "/Warm%20Vocal.preset");
    // fromISO8601 gives time zero for a text it cannot read, so a value above zero means that the
    // date is well formed.
    EXPECT_TRUE (juce::Time::fromISO8601 (record[2].fromFirstOccurrenceOf ("DeletionDate=", false, false)).toMilliseconds() > 0)
        << record[2];

    // A second of the same name is kept beside the first; a current preset
    // deleted elsewhere leaves this store's current name.
    rig.manager.savePreset ("Warm Vocal", "left");
    rig.manager.getCurrentPresetName() = "Other";
    ASSERT_TRUE (rig.manager.deletePreset ("Warm Vocal").wasOk());
    // The second file gets ".2" before its extension, and its record carries the same number. The
    // two must stay in step, as a file manager finds the record by the name of the file.
    EXPECT_EQ (listing (trash.files), juce::StringArray ({ "Warm Vocal.2.preset", "Warm Vocal.preset" }));
    EXPECT_EQ (listing (trash.info), juce::StringArray ({ "Warm Vocal.2.preset.trashinfo", "Warm Vocal.preset.trashinfo" }));
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Other");
    // Nothing may appear under the home folder while a data folder is set.
    EXPECT_FALSE (trash.home.getChildFile (".local").exists());
}

TEST (PresetFiles, withoutADataFolderTheTrashIsInTheHomeFolder)
{
    PresetRig rig;
    const auto home = rig.root.getChildFile ("home");
    home.createDirectory();
    // HOME is redirected too, because with no data folder set the trash falls back to .local/share
    // under it, and the test must not touch the real one.
    const ScopedEnvironmentVariable homeVariable ("HOME", home.getFullPathName().toRawUTF8());
    const ScopedEnvironmentVariable dataHome ("XDG_DATA_HOME", nullptr);
    rig.manager.savePreset ("Warm", "left");

    ASSERT_TRUE (rig.manager.deletePreset ("Warm").wasOk());

    EXPECT_TRUE (home.getChildFile (".local/share/Trash/files/Warm.preset").existsAsFile());
    EXPECT_TRUE (home.getChildFile (".local/share/Trash/info/Warm.preset.trashinfo").existsAsFile());
}

// With no trash to move it to, nothing is deleted and the result says so.
TEST (PresetFiles, withoutATrashNothingIsDeleted)
{
    PresetRig rig;
    const ScratchTrash trash (rig.root);
    // A plain file in place of the data folder means that no folder can be made below it. Unlike
    // withheld permissions, this also works when the tests run as an administrator.
    trash.dataHome.replaceWithText ("a file where the data folder should be");
    rig.manager.savePreset ("Warm", "left");

    const auto deleted = rig.manager.deletePreset ("Warm");

    // Only the start and the end of the message are compared; the part in brackets between them is
    // left open.
    EXPECT_TRUE (deleted.getErrorMessage().startsWith ("The preset " + rig.presetFolder.getChildFile ("Warm.preset").getFullPathName()
                                                       + " was not deleted: there is no trash to move it to ("))
        << deleted.getErrorMessage();
    EXPECT_TRUE (deleted.getErrorMessage().endsWith ("so nothing was deleted.")) << deleted.getErrorMessage();
    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray ("Warm.preset"));
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Warm");
}

// Names that differ only in case are one preset: a save over one is refused
// unless replacing is asked for, and then the old file goes to the trash and
// the preset takes the name as given, as a rename would.
TEST (PresetFiles, savingOverANameInAnyCaseReplacesOnlyWhenAsked)
{
    PresetRig rig;
    const ScratchTrash trash (rig.root);
    rig.setValue ("gain_lo_left", 4.0f);
    ASSERT_TRUE (rig.manager.savePreset ("Kick", "left").wasOk());
    const auto old = rig.presetFolder.getChildFile ("Kick.preset").loadFileAsString();
    // The live value now differs from the saved one, so a save that wrongly went through would
    // change the file's text.
    rig.setValue ("gain_lo_left", -6.0f);

    // The saved spelling itself and two others are all refused. Each message quotes the name asked
    // for and then the name as it is on disk.
    for (const auto* name : { "Kick", "kick", "KICK" })
    {
        EXPECT_EQ (rig.manager.savePreset (name, "left").getErrorMessage(),
                   "The preset \"" + juce::String (name) + "\" was not saved: a preset named \"Kick\" is already in the preset folder.");
        EXPECT_EQ (listing (rig.presetFolder), juce::StringArray ("Kick.preset"));
        EXPECT_EQ (rig.presetFolder.getChildFile ("Kick.preset").loadFileAsString(), old);
        // A refused save must not even create the trash folder.
        EXPECT_FALSE (trash.dataHome.exists());
    }

    // The file takes the new spelling, while the old one goes to the trash under its old name and
    // with its old content.
    ASSERT_TRUE (rig.manager.savePreset ("kick", "left", PresetManager::Existing::replace).wasOk());
    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray ("kick.preset"));
    EXPECT_EQ (listing (trash.files), juce::StringArray ("Kick.preset"));
    EXPECT_EQ (trash.files.getChildFile ("Kick.preset").loadFileAsString(), old);
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "kick");

    // Loaded, exported, renamed and deleted in any case too.
    rig.setValue ("gain_lo_left", 0.0f);
    // The gain was set to 0 just before, so the -6 can only come from the file. It also proves
    // that the replacing save wrote the live value and not the old 4.
    ASSERT_TRUE (rig.manager.loadPreset ("KICK", "left").wasOk());
    EXPECT_EQ (rig.getValue ("gain_lo_left"), -6.0f);
    // The current name takes the spelling on disk, not the one asked for. Later lookups then find
    // the name that the list shows.
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "kick");
    ASSERT_TRUE (rig.manager.exportPreset ("Kick", rig.root.getChildFile ("copy.preset")).wasOk());
    EXPECT_EQ (rig.root.getChildFile ("copy.preset").loadFileAsString(), rig.presetFolder.getChildFile ("kick.preset").loadFileAsString());
    // The current preset is "kick" and the rename asks for "KICK". The current name must follow
    // all the same, so it too is compared without regard to case.
    ASSERT_TRUE (rig.manager.renamePreset ("KICK", "Snare").wasOk());
    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray ("Snare.preset"));
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Snare");
    ASSERT_TRUE (rig.manager.deletePreset ("snare").wasOk());
    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray());
}

// Names that are one preset in any script, as PresetNames compares them, are
// one preset to every operation.
TEST (PresetFiles, namesDifferingOnlyInCaseAreOnePresetInEveryScript)
{
    PresetRig rig;

    for (const auto& c : PresetNameCases::foldings())
    {
        SCOPED_TRACE ("\"" + c.saved + "\" and \"" + c.other + "\"");
        ASSERT_TRUE (rig.manager.savePreset (c.saved, "left").wasOk());
        const auto saved = rig.manager.savePreset (c.other, "left");

        // For names that fold together, the second save is refused and a search for either finds
        // the saved spelling. For names that stay apart, both files must exist side by side.
        if (c.onePreset)
        {
            EXPECT_EQ (saved.getErrorMessage(), "The preset \"" + c.other + "\" was not saved: a preset named \""
                                                    + c.saved + "\" is already in the preset folder.");
            EXPECT_EQ (rig.manager.findPreset (c.other), c.saved);
            EXPECT_EQ (listing (rig.presetFolder), juce::StringArray (c.saved + ".preset"));
        }
        else
        {
            EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
            EXPECT_EQ (rig.manager.findPreset (c.other), c.other);
            EXPECT_EQ (listing (rig.presetFolder).size(), 2);
        }

        // Empties the folder for the next pair, whose first save would otherwise meet names left
        // from this one.
        for (const auto& file : rig.presetFolder.findChildFiles (juce::File::findFiles, false, "*"))
            file.deleteFile();
    }
}

// Without a trash the old file stays, and so does everything else.
TEST (PresetFiles, withoutATrashNothingIsReplaced)
{
    PresetRig rig;
    const ScratchTrash trash (rig.root);
    trash.dataHome.replaceWithText ("a file where the data folder should be");
    rig.setValue ("gain_lo_left", 4.0f);
    rig.manager.savePreset ("Kick", "left");
    const auto old = rig.presetFolder.getChildFile ("Kick.preset").loadFileAsString();
    rig.setValue ("gain_lo_left", -6.0f);

    // The refusal has to come without loss on either side: no kick.preset may remain and
    // Kick.preset must keep its text. The current name stays "Kick", because nothing was saved
    // under the new spelling.
    const auto saved = rig.manager.savePreset ("kick", "left", PresetManager::Existing::replace);

    // The path in the message is that of the file asked for, not of the one it would have
    // replaced.
    EXPECT_TRUE (saved.getErrorMessage().startsWith ("The preset " + rig.presetFolder.getChildFile ("kick.preset").getFullPathName()
                                                     + " was not saved: there is no trash to move it to ("))
        << saved.getErrorMessage();
    EXPECT_TRUE (saved.getErrorMessage().endsWith ("so nothing was replaced.")) << saved.getErrorMessage();
    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray ("Kick.preset"));
    EXPECT_EQ (rig.presetFolder.getChildFile ("Kick.preset").loadFileAsString(), old);
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Kick");
}

// Earlier versions saved names that differ only in case side by side: each is
// listed and loads its own file, a name in another case loads the first
// listed, nothing can add a third, and replacing the name trashes both.
TEST (PresetFiles, presetsDifferingOnlyInCaseFromEarlierVersionsStillLoad)
{
    PresetRig rig;
    const ScratchTrash trash (rig.root);

    for (const auto& [name, gain] : { std::pair ("Kick", 1.0f), std::pair ("kick", 2.0f), std::pair ("Snare", 3.0f) })
    {
        rig.setValue ("gain_lo_left", gain);
        // Written straight to the folder, since savePreset would refuse "kick" beside "Kick". This
        // needs a file system that tells case apart; elsewhere the second write would land in the
        // first file.
        rig.writePreset (name, rig.manager.getMonoValueTree ("left").createXml()->toString());
    }

    EXPECT_EQ (rig.manager.getPresetNames(), juce::StringArray ({ "Kick", "kick", "Snare" }));

    struct Case { const char* asked; const char* loaded; float gain; };
    // An exact match comes before one that ignores case: "kick" loads its own gain of 2. "KICK"
    // matches no file exactly, so it falls to the first listed, "Kick", with a gain of 1.
    const Case cases[] { { "Kick", "Kick", 1.0f }, { "kick", "kick", 2.0f }, { "KICK", "Kick", 1.0f } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (rig.manager.loadPreset (c.asked, "left").wasOk()) << c.asked;
        EXPECT_EQ (rig.getValue ("gain_lo_left"), c.gain) << c.asked;
        EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), c.loaded) << c.asked;
    }

    // The loop's last load left "Kick" current, so the next in the list is "kick". Stepping must
    // tell the two apart by their exact spelling, or it would never get past the first.
    ASSERT_TRUE (rig.manager.loadNextPreset ("left").wasOk());
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "kick");

    EXPECT_TRUE (rig.manager.renamePreset ("Snare", "KICK").failed());
    // Unlike a change of case on a single preset, this is refused, because "Kick" is another file
    // that already holds the name.
    EXPECT_TRUE (rig.manager.renamePreset ("kick", "Kick").failed());
    // A valid preset copied to a third spelling, so only its name can be the reason for refusing
    // it.
    const auto elsewhere = rig.root.getChildFile ("KICK.preset");
    rig.presetFolder.getChildFile ("Snare.preset").copyFileTo (elsewhere);
    EXPECT_TRUE (rig.manager.importPreset (elsewhere).failed());
    // The expected order is by character code, so capitals come before small letters and "kick" is
    // last.
    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray ({ "Kick.preset", "Snare.preset", "kick.preset" }));

    // The name matches both old files, and both must go: if one stayed, two presets would again
    // share a name.
    ASSERT_TRUE (rig.manager.savePreset ("KICK", "left", PresetManager::Existing::replace).wasOk());
    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray ({ "KICK.preset", "Snare.preset" }));
    EXPECT_EQ (listing (trash.files), juce::StringArray ({ "Kick.preset", "kick.preset" }));
}

TEST (PresetFiles, exportingWritesACopyOfAReadablePresetOnly)
{
    PresetRig rig;
    rig.setValue ("gain_hi_left", -3.0f);
    rig.manager.savePreset ("Warm", "left");
    // Present in the preset folder but unreadable: an export has to read its source, not merely
    // copy it.
    rig.writePreset ("Bad", "just some words");
    const auto out = rig.root.getChildFile ("out");
    out.createDirectory();

    ASSERT_TRUE (rig.manager.exportPreset ("Warm", out.getChildFile ("Copy.preset")).wasOk());
    EXPECT_EQ (out.getChildFile ("Copy.preset").loadFileAsString(), rig.presetFolder.getChildFile ("Warm.preset").loadFileAsString());

    // Replacing a file there, whole.
    out.getChildFile ("Old.preset").replaceWithText ("old");
    // The destination was picked by the caller, so a file already there is replaced without the
    // question that a save into the preset folder raises.
    ASSERT_TRUE (rig.manager.exportPreset ("Warm", out.getChildFile ("Old.preset")).wasOk());
    EXPECT_EQ (out.getChildFile ("Old.preset").loadFileAsString(), rig.presetFolder.getChildFile ("Warm.preset").loadFileAsString());

    const auto bad = rig.manager.exportPreset ("Bad", out.getChildFile ("Bad.preset"));
    EXPECT_EQ (bad.getErrorMessage(), "The preset " + rig.presetFolder.getChildFile ("Bad.preset").getFullPathName()
                                          + " was not exported: it is damaged or not a preset.");

    // The destination is a folder that exists, where a file name was expected.
    const auto intoAFolder = rig.manager.exportPreset ("Warm", out);
    EXPECT_EQ (intoAFolder.getErrorMessage(), "The preset " + rig.presetFolder.getChildFile ("Warm.preset").getFullPathName()
                                                  + " was not exported: a folder is in the way at " + out.getFullPathName() + ".");

    // A mistyped folder is no place to make: nothing is created on the way.
    const auto missing = out.getChildFile ("Mistyped").getChildFile ("Deeper");
    const auto intoNoFolder = rig.manager.exportPreset ("Warm", missing.getChildFile ("Copy.preset"));
    EXPECT_EQ (intoNoFolder.getErrorMessage(), "The preset " + rig.presetFolder.getChildFile ("Warm.preset").getFullPathName()
                                                   + " was not exported: there is no folder " + missing.getFullPathName() + ".");

    // Checked last, to cover all three refused exports: no Bad.preset, no partial file and no
    // Mistyped folder.
    EXPECT_EQ (listing (out), juce::StringArray ({ "Copy.preset", "Old.preset" }));
}

// An imported preset holds what loading the file would install, so it loads
// like the original into either channel.
TEST (PresetFiles, importingAddsAPresetWithItsValuesMadeSafe)
{
    PresetRig rig;
    const auto elsewhere = rig.root.getChildFile ("elsewhere");
    elsewhere.createDirectory();

    rig.setValue ("gain_lo_left", 4.5f);
    rig.setValue ("hi_cut_left", 8000.0f);
    rig.manager.savePreset ("Source", "left");
    // Moving the file out leaves the folder empty and also renames it. The import must take the
    // name from the file, "Bright", since the document does not carry one.
    rig.presetFolder.getChildFile ("Source.preset").moveFileTo (elsewhere.getChildFile ("Bright.preset"));
    // An import only adds to the folder, so the current name, which the save had set to "Source",
    // is given a value to watch.
    rig.manager.getCurrentPresetName() = "Kept";

    ASSERT_TRUE (rig.manager.importPreset (elsewhere.getChildFile ("Bright.preset")).wasOk());
    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray ("Bright.preset"));
    EXPECT_TRUE (elsewhere.getChildFile ("Bright.preset").existsAsFile());
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Kept");

    // Scrambles the parameters so that the values read below come from the loaded file. They were
    // saved from the left channel and go into the right one.
    rig.scramble (21);
    ASSERT_TRUE (rig.manager.loadPreset ("Bright", "right").wasOk());
    EXPECT_EQ (rig.getValue ("gain_lo_right"), 4.5f);
    EXPECT_EQ (rig.getValue ("hi_cut_right"), 8000.0f);

    // Values no load would install never reach the folder.
    const auto hostile = elsewhere.getChildFile ("Hostile.preset");
    // Not a number, an overflow, and two values far out of range. The file is well formed, so the
    // import succeeds and has to repair the values on the way in.
    hostile.replaceWithText ("<Lyrasene><PARAM id=\"gain_lo\" value=\"nan\"/><PARAM id=\"gain_mid\" value=\"1e999\"/>"
                             "<PARAM id=\"gain_hi\" value=\"-400\"/><PARAM id=\"hi_cut\" value=\"9e9\"/></Lyrasene>");
    ASSERT_TRUE (rig.manager.importPreset (hostile).wasOk());

    // Reads the stored text itself, as a load would repair the values again and hide what was
    // written.
    const auto imported = rig.presetFolder.getChildFile ("Hostile.preset").loadFileAsString();
    EXPECT_FALSE (imported.containsIgnoreCase ("nan") || imported.containsIgnoreCase ("inf") || imported.contains ("e999"))
        << imported;
    rig.scramble (22);
    ASSERT_TRUE (rig.manager.loadPreset ("Hostile", "left").wasOk());
    rig.expectAllFiniteAndInRange();
    // The -400 is limited to the lower end of the parameter's range, not replaced by a default.
    EXPECT_EQ (rig.getValue ("gain_hi_left"), rig.processor.parameters.getParameter ("gain_hi_left")->getNormalisableRange().start);
}

// A file refused is never written, and nothing in the folder is replaced.
TEST (PresetFiles, importingRefusesWhatALoadWouldAndTakenOrBadNames)
{
    PresetRig rig;
    rig.setValue ("gain_lo_left", 4.0f);
    rig.manager.savePreset ("Warm", "left");
    const auto warmText = rig.presetFolder.getChildFile ("Warm.preset").loadFileAsString();

    const auto elsewhere = rig.root.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    rig.setValue ("gain_lo_left", -4.0f);
    // A second manager on another folder writes a real preset there. It shares the rig's
    // parameters, so its "Warm" holds -4 where the one in the preset folder holds 4, and an import
    // that replaced the file would show.
    PresetManager { rig.processor.parameters, elsewhere, rig.logFolder }.savePreset ("Warm", "left");
    // Copies of one valid preset under names that are taken or not allowed, so the name alone can
    // be the reason. The one with a colon needs a file system that accepts it.
    elsewhere.getChildFile ("Warm.preset").copyFileTo (elsewhere.getChildFile ("WARM.preset"));
    elsewhere.getChildFile ("Warm.preset").copyFileTo (elsewhere.getChildFile ("Live: Kick.preset"));
    elsewhere.getChildFile ("Warm.preset").copyFileTo (elsewhere.getChildFile (".hidden.preset"));
    elsewhere.getChildFile ("Words.preset").replaceWithText ("just some words");
    // The two tags add 21 bytes to a filling of exactly maximumBytes, so the file is just over the
    // limit. It is well formed, which leaves its size as the only reason to refuse it.
    elsewhere.getChildFile ("Huge.preset").replaceWithText ("<Lyrasene>" + juce::String::repeatedString (" ", SafeXmlParser::maximumBytes) + "</Lyrasene>");
    elsewhere.getChildFile ("Folder.preset").createDirectory();

    struct Case { const char* file; const char* reason; };
    const Case cases[] {
        { "Warm.preset", "a preset named \"Warm\" is already in the preset folder." },
        { "WARM.preset", "a preset named \"Warm\" is already in the preset folder." },
        { "Live: Kick.preset", "a preset name cannot contain \":\", which Windows does not allow in file names." },
        { ".hidden.preset", "a preset name cannot start with \".\", which would hide its file." },
        { "Words.preset", "it is damaged or not a preset." },
        { "Huge.preset", "it is larger than a preset can be." },
        { "Folder.preset", "it is not a plain file." },
        { "Gone.preset", "the file does not exist." },
    };

    for (const auto& c : cases)
    {
        const auto file = elsewhere.getChildFile (c.file);
        // The whole message is compared, and its path is that of the file being imported, not of
        // the place it would have gone to.
        EXPECT_EQ (rig.manager.importPreset (file).getErrorMessage(),
                   "The preset " + file.getFullPathName() + " was not imported: " + c.reason);
    }

    // One check after the loop is enough, as any file that got in would still be there.
    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray ("Warm.preset"));
    EXPECT_EQ (rig.presetFolder.getChildFile ("Warm.preset").loadFileAsString(), warmText);
}

// A name taken, in any case, is imported over only when asked, the old file
// going to the trash after the new one is written; keeping both takes the
// lowest number free in any case.
TEST (PresetFiles, importingOverATakenNameReplacesOnlyWhenAskedOrKeepsBoth)
{
    PresetRig rig;
    const ScratchTrash trash (rig.root);
    rig.setValue ("gain_lo_left", 4.0f);
    rig.manager.savePreset ("Warm", "left");
    // Takes the number 2 in another case, so the first free name for "Warm" has to be "Warm 3".
    rig.manager.savePreset ("warm 2", "left");
    const auto old = rig.presetFolder.getChildFile ("Warm.preset").loadFileAsString();

    const auto elsewhere = rig.root.getChildFile ("elsewhere");
    rig.setValue ("gain_lo_left", -4.0f);
    // This time the folder has not been made beforehand, so the save has to create it. The file
    // holds a gain of -4 against the 4 in the preset folder.
    PresetManager { rig.processor.parameters, elsewhere, rig.logFolder }.savePreset ("WARM", "left");
    const auto file = elsewhere.getChildFile ("WARM.preset");

    EXPECT_TRUE (rig.manager.importPreset (file).failed());
    EXPECT_EQ (rig.presetFolder.getChildFile ("Warm.preset").loadFileAsString(), old);

    EXPECT_EQ (rig.manager.getFreeName ("Warm"), "Warm 3");
    // The third argument replaces the name taken from the file. getFreeName keeps the spelling it
    // is given, hence "WARM 3" and not "Warm 3".
    ASSERT_TRUE (rig.manager.importPreset (file, PresetManager::Existing::refuse, rig.manager.getFreeName ("WARM")).wasOk());
    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray ({ "WARM 3.preset", "Warm.preset", "warm 2.preset" }));

    // Makes the preset about to be replaced the current one. Its name must then change to the
    // spelling of the new file, although an import otherwise leaves the current name alone.
    rig.manager.getCurrentPresetName() = "Warm";
    ASSERT_TRUE (rig.manager.importPreset (file, PresetManager::Existing::replace).wasOk());
    EXPECT_EQ (listing (rig.presetFolder), juce::StringArray ({ "WARM 3.preset", "WARM.preset", "warm 2.preset" }));
    EXPECT_EQ (trash.files.getChildFile ("Warm.preset").loadFileAsString(), old);
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "WARM");
    // Asks in the old spelling and loads into the other channel: the value must be the imported
    // -4, while the old file with its 4 is in the trash.
    ASSERT_TRUE (rig.manager.loadPreset ("Warm", "right").wasOk());
    EXPECT_EQ (rig.getValue ("gain_lo_right"), -4.0f);

    // A file that cannot be read replaces nothing.
    elsewhere.getChildFile ("warm 2.preset").replaceWithText ("just some words");
    // The file has to be read before the old preset is touched, so asking to replace does not lose
    // a good preset to a bad file.
    EXPECT_TRUE (rig.manager.importPreset (elsewhere.getChildFile ("warm 2.preset"), PresetManager::Existing::replace).failed());
    EXPECT_TRUE (rig.presetFolder.getChildFile ("warm 2.preset").loadFileAsString().contains ("value=\"4.0\""));

    // No number makes a name at the longest allowed a name.
    const auto longest = juce::String::repeatedString ("x", PresetNames::maximumFileNameBytes - 7);
    EXPECT_EQ (rig.manager.getFreeName (longest), "");
}
