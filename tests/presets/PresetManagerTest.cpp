/*
 * Runs PresetManager against a real folder: listing, stepping, loading and saving presets, and
 * what each failure reports and leaves alone. A test builds a PresetRig, puts presets in place
 * through savePreset or as raw text through writePreset, then compares parameter values, the
 * current preset name and the folder's contents. Stepping tests watch one parameter whose value
 * tells which preset was loaded. Tests of calls that must do nothing take a snapshot of the values
 * or text first, so the order of set-up, snapshot and call matters. The full-disk case changes
 * limits of the whole process for the length of one save.
 */
#include "PresetRig.h"
#include "ScopedEnvironmentVariable.h"

#include <csignal>
#include <random>
#include <sys/resource.h>

namespace
{
    // Belongs to the right channel, so the presets that use it are saved and loaded with "right".
    constexpr const char* stepProbe = "gain_input_right";
    // Must differ from the gains -5, 0 and 5 of the three presets: if the probe still reads 10,
    // none of them was loaded.
    constexpr float untouched = 10.0f;

    // Three presets told apart by the right channel's input gain.
    void addThreePresets (PresetRig& rig)
    {
        const std::pair<const char*, float> presets[] { { "a", -5.0f }, { "b", 0.0f }, { "c", 5.0f } };

        for (const auto& [name, gain] : presets)
        {
            // The gain has to be set before the save that captures it. Saving also makes the
            // preset current, so the loop ends with "c" current and the probe at 5.
            rig.setValue (stepProbe, gain);
            rig.manager.savePreset (name, "right");
        }
    }

    // Repeats the table in addThreePresets, so the two must change together. A name other than "a"
    // or "b" gets the gain of "c".
    float gainOf (const juce::String& name)
    {
        return name == "a" ? -5.0f : name == "b" ? 0.0f : 5.0f;
    }

    enum class Step { previous, next, reload };

    juce::Result load (PresetManager& manager, Step s)
    {
        switch (s)
        {
            case Step::previous: return manager.loadPreviousPreset ("right");
            case Step::next:     return manager.loadNextPreset ("right");
            case Step::reload:   return manager.reloadCurrentPreset ("right");
        }

        return juce::Result::fail ("no such step");
    }

    /** Steps among readable presets and gives the listed index of the current
        preset afterwards, -1 when it is not listed. */
    int step (PresetManager& manager, Step s)
    {
        const auto loaded = load (manager, s);
        // Having nothing to load also counts as success: an empty folder, or a reload of a name
        // that is not listed, gives an ok result and index -1.
        EXPECT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
        // indexOf compares case here, so a current name of "A" does not count as the listed "a".
        return manager.getPresetNames().indexOf (manager.getCurrentPresetName().toString());
    }
}

TEST (PresetManager, stepsThroughTheListedPresetsAndWraps)
{
    PresetRig rig;
    addThreePresets (rig);
    const auto names = rig.manager.getPresetNames();
    ASSERT_EQ (names.size(), 3);

    struct Case
    {
        juce::String current;
        Step step;
        int expected;
    };

    const auto first = names[0], last = names[2];
    // With indices 0 to 2, next from 2 wraps to 0 and previous from 0 wraps to 2. A current name
    // that is empty or not listed has no position, so next starts at 0, previous starts at 2 and
    // reload does nothing, shown as -1.
    const Case cases[] {
        { first, Step::previous, 2 },
        { first, Step::next, 1 },
        { first, Step::reload, 0 },
        { last, Step::next, 0 },
        { last, Step::previous, 1 },
        { {}, Step::next, 0 },
        { {}, Step::previous, 2 },
        { {}, Step::reload, -1 },
        { "unlisted", Step::next, 0 },
        { "unlisted", Step::previous, 2 },
        { "unlisted", Step::reload, -1 },
        { first.toUpperCase(), Step::previous, 2 },
        { first.toUpperCase(), Step::reload, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current + " step " + juce::String ((int) c.step));
        // The probe and the current name are set afresh for each case, so no result depends on the
        // case before it.
        rig.setValue (stepProbe, untouched);
        // Assigning the name loads nothing; it only sets where the step starts from.
        rig.manager.getCurrentPresetName() = c.current;

        EXPECT_EQ (step (rig.manager, c.step), c.expected);

        if (c.expected >= 0)
        {
            EXPECT_EQ (rig.getValue (stepProbe), gainOf (names[c.expected]));
            EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), names[c.expected]);
        }
        else
        {
            // A reload that finds no listed preset must also keep the odd name, not clear it.
            EXPECT_EQ (rig.getValue (stepProbe), untouched);
            EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), c.current);
        }
    }
}

// A load that fails names the file and the reason, and changes nothing.
TEST (PresetManager, aLoadThatFailsSaysWhyAndChangesNothing)
{
    PresetRig rig;
    addThreePresets (rig);
    rig.writePreset ("Bad", "<Lyrasene>");
    // A folder can carry a preset's file name; loading it must report the same reason as a missing
    // file.
    rig.presetFolder.getChildFile ("Folder.preset").createDirectory();

    struct Case { const char* name; juce::String where; const char* why; };
    // A name that is a path is refused by name, so its message quotes the name where the others
    // give the full file path.
    const Case cases[] {
        { "Gone", rig.presetFolder.getChildFile ("Gone.preset").getFullPathName(), "the file does not exist." },
        { "Folder", rig.presetFolder.getChildFile ("Folder.preset").getFullPathName(), "the file does not exist." },
        { "../a", "\"../a\"", "a preset name cannot name another folder." },
        { "Bad", rig.presetFolder.getChildFile ("Bad.preset").getFullPathName(), "it is damaged or not a preset." },
    };

    // The probe is at 10 while "a" holds -5, so even a mistaken reload of the current preset would
    // show.
    rig.manager.getCurrentPresetName() = "a";
    rig.setValue (stepProbe, untouched);

    for (const auto& c : cases)
    {
        const auto loaded = rig.manager.loadPreset (c.name, "right");
        EXPECT_EQ (loaded.getErrorMessage(), "The preset " + c.where + " was not loaded: " + c.why);
        EXPECT_EQ (rig.getValue (stepProbe), untouched) << c.name;
        EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "a") << c.name;
    }
}

// Stepping passes over presets that cannot be read, and its result names each
// one passed over; when none can be read nothing changes.
TEST (PresetManager, steppingPassesOverUnreadablePresetsAndNamesThem)
{
    PresetRig rig;
    addThreePresets (rig);
    // Replaces the readable "b" with text that is not XML, while "bb" is XML with an unclosed
    // root. The list is now a, b, bb, c with two unreadable presets in the middle.
    const auto b = rig.writePreset ("b", "just some words");
    const auto bb = rig.writePreset ("bb", "<Lyrasene>");
    const auto lines = [] (const juce::Result& r) { return juce::StringArray::fromLines (r.getErrorMessage()); };
    const auto notLoaded = [] (const juce::File& f) { return "The preset " + f.getFullPathName() + " was not loaded: it is damaged or not a preset."; };

    rig.manager.getCurrentPresetName() = "a";
    // Goes from "a" past "b" and "bb" to "c". A juce::Result with a message counts as failed, so a
    // caller cannot take failed() to mean that no preset was loaded.
    const auto next = rig.manager.loadNextPreset ("right");
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "c");
    EXPECT_EQ (rig.getValue (stepProbe), gainOf ("c"));
    EXPECT_EQ (lines (next), juce::StringArray (notLoaded (b), notLoaded (bb)));

    // Going back from "c" meets the same two in reverse, so the messages follow the order of the
    // attempts and not of the list.
    const auto previous = rig.manager.loadPreviousPreset ("right");
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "a");
    EXPECT_EQ (rig.getValue (stepProbe), gainOf ("a"));
    EXPECT_EQ (lines (previous), juce::StringArray (notLoaded (bb), notLoaded (b)));

    // With these two overwritten, none of the four presets can be read.
    const auto a = rig.writePreset ("a", "x");
    const auto c = rig.writePreset ("c", "x");
    rig.setValue (stepProbe, untouched);

    for (auto s : { Step::next, Step::previous, Step::reload })
    {
        const auto loaded = load (rig.manager, s);
        EXPECT_TRUE (loaded.failed());
        // A step tries each of the four presets once, the current one last, and then gives up; a
        // reload tries only the current one.
        EXPECT_EQ (lines (loaded).size(), s == Step::reload ? 1 : 4);
        EXPECT_EQ (rig.getValue (stepProbe), untouched);
        EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "a");
    }

    EXPECT_EQ (lines (rig.manager.reloadCurrentPreset ("right")), juce::StringArray (notLoaded (a)));
    // Next from "a" tries b, bb, c, a, which puts "a" at index 3. Previous tries c, bb, b, a,
    // which puts "c" at index 0.
    EXPECT_EQ (lines (rig.manager.loadNextPreset ("right"))[3], notLoaded (a));
    EXPECT_EQ (lines (rig.manager.loadPreviousPreset ("right"))[0], notLoaded (c));
}

TEST (PresetManager, anEmptyFolderLoadsNothing)
{
    PresetRig rig;
    rig.scramble (3);
    const auto before = rig.getAllValues();

    for (auto s : { Step::previous, Step::next, Step::reload })
        EXPECT_EQ (step (rig.manager, s), -1);

    EXPECT_EQ (rig.getAllValues(), before);
}

TEST (PresetManager, aNameFromAnotherFolderAndExtensionSavesIntoThePresetFolder)
{
    PresetRig rig;
    // Only the bare name is kept: elsewhere/Warm.xyz gives "Warm", which is then saved as
    // Warm.preset. The source file need not exist.
    const auto name = PresetManager::getPresetName (rig.root.getChildFile ("elsewhere").getChildFile ("Warm.xyz"));

    rig.manager.savePreset (name, "left");

    EXPECT_EQ (rig.presetFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"),
               juce::Array<juce::File> { rig.presetFolder.getChildFile ("Warm.preset") });
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Warm");
}

TEST (PresetManager, emptyNamesSaveAndLoadNothing)
{
    PresetRig rig;
    rig.manager.savePreset ("Kept", "left");
    rig.scramble (5);
    // Taken after the save and the scramble, so a difference found later can only come from the
    // two calls with an empty name.
    const auto before = rig.getAllValues();

    rig.manager.savePreset ({}, "left");
    rig.manager.loadPreset ({}, "left");

    EXPECT_EQ (rig.presetFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (rig.getAllValues(), before);
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Kept");
}

TEST (PresetManager, aMissingPresetChangesNothing)
{
    PresetRig rig;
    rig.manager.savePreset ("Kept", "left");
    rig.scramble (9);
    const auto before = rig.getAllValues();

    rig.manager.loadPreset ("Gone", "left");
    rig.presetFolder.getChildFile ("Folder.preset").createDirectory();
    rig.manager.loadPreset ("Folder", "left");

    EXPECT_EQ (rig.getAllValues(), before);
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Kept");
}

TEST (PresetManager, savingOverAFolderOfThatNameLeavesTheFolder)
{
    PresetRig rig;
    const auto folder = rig.presetFolder.getChildFile ("x.preset");
    folder.createDirectory();

    rig.manager.savePreset ("x", "left");

    EXPECT_TRUE (folder.isDirectory());
    // The one entry is the folder itself, so the refused save left no partly written file beside
    // it.
    EXPECT_EQ (rig.presetFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (PresetManager, namesThatArePathsReachNothingOutsideTheFolder)
{
    PresetRig rig;
    const auto outside = rig.root.getChildFile ("outside.preset");
    // A store whose preset folder is rig.root writes the file that the path-like names below try
    // to reach.
    PresetManager { rig.processor.parameters, rig.root, rig.logFolder }.savePreset ("outside", "left");
    ASSERT_TRUE (outside.existsAsFile());
    const auto outsideText = outside.loadFileAsString();
    rig.scramble (13);
    const auto before = rig.getAllValues();

    // The second name is the absolute path without its extension, as ".preset" has 7 characters.
    // The third starts inside the folder and then climbs out: sub/../../outside comes to
    // ../outside.
    for (const auto& name : { juce::String ("../outside"), outside.getFullPathName().dropLastCharacters (7),
                              juce::String ("sub/../../outside") })
    {
        rig.manager.savePreset (name, "left");
        rig.manager.loadPreset (name, "right");
    }

    EXPECT_EQ (outside.loadFileAsString(), outsideText);
    EXPECT_EQ (rig.getAllValues(), before);
    EXPECT_EQ (rig.presetFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (PresetManager, eachStoreKeepsItsOwnCurrentNameAndChannel)
{
    PresetRig rig;
    PresetManager rightStore (rig.processor.parameters, rig.presetFolder, rig.logFolder);
    // Saved as 8, then scrambled, so reading 8 again shows that the load restored the left
    // channel.
    rig.setValue ("gain_hi_left", 8.0f);
    rig.manager.savePreset ("Left", "left");
    rightStore.getCurrentPresetName() = "Right";
    rig.scramble (17);
    const auto before = rig.getAllValues();

    rig.manager.loadPreset ("Left", "left");

    EXPECT_EQ (rig.getValue ("gain_hi_left"), 8.0f);

    // Both stores work on the same parameters, so a load into the left channel must leave each
    // right channel control at its snapshot value.
    for (const auto& control : ParameterSet::channelControls())
    {
        const auto id = ParameterSet::channelId (control.prefix, ParameterSet::Side::right);
        EXPECT_EQ (rig.getValue (id), before.at (id)) << id;
    }

    EXPECT_EQ (rightStore.getCurrentPresetName().toString(), "Right");
}

TEST (PresetManager, savingLeavesNothingButThePreset)
{
    PresetRig rig;
    const ScratchTrash trash (rig.root);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (rig.manager.savePreset ("Whole", "left", PresetManager::Existing::replace).wasOk());

    // Hidden files included: the file each save was written to first is gone.
    EXPECT_EQ (rig.presetFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"),
               juce::Array<juce::File> { rig.presetFolder.getChildFile ("Whole.preset") });
}

TEST (PresetManager, presetsAreListedAndSteppedByNameIgnoringCase)
{
    PresetRig rig;
    // Sorting by character code would put "B" and the T names ahead of "a"; this order holds only
    // when case is ignored.
    juce::StringArray expected { "a", "B", "c" };

    // Two digits keep number order and text order the same, as T02 comes before T10 but T2 would
    // not by plain text.
    for (int i = 0; i <= 40; ++i)
        expected.add ("T" + juce::String (i).paddedLeft ('0', 2));

    // Written in an order of their own; a folder listing has yet another.
    auto shuffled = expected;
    // The fixed seed gives the same order on each run with the same standard library.
    std::shuffle (shuffled.begin(), shuffled.end(), std::mt19937 (7));

    // An empty but closed root element is enough for a preset to load, which the steps below rely
    // on.
    for (auto& name : shuffled)
        rig.writePreset (name, "<Lyrasene/>");

    EXPECT_EQ (rig.manager.getPresetNames(), expected);

    rig.manager.getCurrentPresetName() = "T06";
    EXPECT_TRUE (rig.manager.loadNextPreset ("left").wasOk());
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "T07");
    rig.manager.getCurrentPresetName() = juce::String();
    EXPECT_TRUE (rig.manager.loadNextPreset ("left").wasOk());
    EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "a");
}

TEST (PresetManager, aSaveThatFailsSaysWhyAndLosesNothing)
{
    PresetRig rig;
    const ScratchTrash trash (rig.root);
    rig.setValue ("gain_lo_left", 4.0f);
    ASSERT_TRUE (rig.manager.savePreset ("Kept", "left").wasOk());
    const auto kept = rig.presetFolder.getChildFile ("Kept.preset");
    const auto keptText = kept.loadFileAsString();
    rig.presetFolder.getChildFile ("Folder.preset").createDirectory();
    // Now differs from the saved 4, so a save that did overwrite Kept.preset would change its
    // text.
    rig.setValue ("gain_lo_left", -6.0f);

    // A disk that fills up during the write: every write beyond a few bytes fails.
    const auto whenTheDiskIsFull = [&rig]
    {
        rlimit previous {};
        getrlimit (RLIMIT_FSIZE, &previous);
        // SIGXFSZ ends the process by default when a write passes the size limit. Ignoring it
        // makes the write return an error instead, so this comes before the limit is lowered and
        // is undone after the limit is restored.
        const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        // Only the soft limit drops, to 16 bytes; the hard limit stays, or the old value could not
        // be put back. The limit holds for the whole process, so nothing but the save should write
        // files until then.
        rlimit tiny { 16, previous.rlim_max };
        setrlimit (RLIMIT_FSIZE, &tiny);
        // Needs replace to get past the check for a taken name and reach the write.
        const auto result = rig.manager.savePreset ("Kept", "left", PresetManager::Existing::replace);
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
        return result;
    };

    struct Case
    {
        const char* what;
        // Runs when the loop reaches the case and not while the table is built, so the size limit
        // is in force only during its own case.
        std::function<juce::Result()> save;
        juce::String mentions;
    };

    // "kept" clashes with "Kept" because taken names are compared without case, and the message
    // gives the spelling of the existing preset.
    const Case cases[] {
        { "no name", [&rig] { return rig.manager.savePreset ({}, "left"); }, "needs a name" },
        { "a path", [&rig] { return rig.manager.savePreset ("../Kept", "left"); }, "\"../Kept\"" },
        { "a folder in the way", [&rig] { return rig.manager.savePreset ("Folder", "left"); },
          rig.presetFolder.getChildFile ("Folder.preset").getFullPathName() },
        { "a name taken", [&rig] { return rig.manager.savePreset ("kept", "left"); }, "a preset named \"Kept\" is already" },
        { "a full disk", whenTheDiskIsFull, kept.getFullPathName() },
    };

    for (auto& c : cases)
    {
        const auto result = c.save();
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().contains (c.mentions)) << c.what << ": " << result.getErrorMessage();
        EXPECT_EQ (kept.loadFileAsString(), keptText) << c.what;
        EXPECT_EQ (rig.manager.getCurrentPresetName().toString(), "Kept") << c.what;
        // The two entries are Kept.preset and the folder Folder.preset; a third would be a
        // leftover of the failed save.
        EXPECT_EQ (rig.presetFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2) << c.what;
        EXPECT_FALSE (trash.dataHome.exists()) << c.what;
    }

    // The preset folder itself gone and a file in its place.
    rig.presetFolder.deleteRecursively();
    // Creates a plain file at the folder's path, so no preset can be written below it. This comes
    // last because the cases above need the folder.
    rig.presetFolder.create();
    const auto noFolder = rig.manager.savePreset ("New", "left");
    EXPECT_TRUE (noFolder.failed());
    EXPECT_TRUE (noFolder.getErrorMessage().startsWith ("The preset " + rig.presetFolder.getChildFile ("New.preset").getFullPathName()))
        << noFolder.getErrorMessage();
}
