/*
 * Checks the text log that a preset store writes: the name of its file, the header it opens with
 * and the lines that loads add. The tests of a store build a PresetRig of their own, call
 * rig.manager and read the log back, either whole or through linesAfterHeader. Expected lines are
 * compared in order, so they also show how far a load got before it stopped.
 */
#include "PresetRig.h"

namespace
{
    juce::StringArray linesAfterHeader (const PresetRig& rig)
    {
        auto lines = rig.getLogLines();
        // The header splits into five lines: a blank, the row of asterisks, the welcome, the start
        // time and a blank. A header of another length needs another count here.
        lines.removeRange (0, 5);
        lines.removeEmptyStrings (false);
        return lines;
    }
}

TEST (PresetLog, fileNameCarriesTheLocalCreationTime)
{
    PresetRig rig;
    // Months count from 0 in juce::Time, so 2 gives the 03 in the file name; the final true makes
    // these local time.
    const juce::Time created (2026, 2, 3, 9, 5, 7, 0, true);

    const auto file = PresetLog::getFileFor (rig.logFolder, created);

    EXPECT_EQ (file, rig.logFolder.getChildFile ("lyrasene_log2026-03-03_09-05-07.txt"));
}

TEST (PresetLog, aSecondLogInTheSameSecondTakesANeighbouringName)
{
    PresetRig rig;
    const juce::Time created (2026, 2, 3, 9, 5, 7, 0, true);
    const auto first = PresetLog::getFileFor (rig.logFolder, created);
    // getFileFor only picks a name, so the file has to be created before a second call can find
    // that name taken.
    ASSERT_TRUE (first.create());

    const auto second = PresetLog::getFileFor (rig.logFolder, created);

    EXPECT_NE (second, first);
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (second.getParentDirectory(), rig.logFolder);
    EXPECT_TRUE (second.getFileName().startsWith ("lyrasene_log2026-03-03_09-05-07"));
    EXPECT_EQ (second.getFileExtension(), ".txt");
}

TEST (PresetLog, everyStoreWritesItsOwnFileStartingWithTheHeader)
{
    // The clock may pass to the next second while the stores are built, so the header may show
    // either of these two times.
    const auto before = juce::Time::getCurrentTime().toString (true, true);
    PresetRig rig;
    PresetManager other (rig.processor.parameters, rig.presetFolder, rig.logFolder);
    const auto after = juce::Time::getCurrentTime().toString (true, true);

    EXPECT_NE (rig.manager.getLogFile(), other.getLogFile());
    EXPECT_EQ (rig.logFolder.getNumberOfChildFiles (juce::File::findFiles), 2);

    const auto text = rig.manager.getLogFile().loadFileAsString();
    const auto header = "\r\n" + juce::String::repeatedString ("*", 58) + "\r\nWelcome to lyrasene\r\nLog started: ";
    ASSERT_TRUE (text.startsWith (header)) << text;
    const auto started = text.fromFirstOccurrenceOf ("Log started: ", false, false);
    EXPECT_TRUE (started == before + "\r\n\r\n" || started == after + "\r\n\r\n") << started;
}

TEST (PresetLog, loadingLogsEachStepInOrder)
{
    PresetRig rig;
    // Saving adds no log lines, so the expected list starts with the load.
    rig.manager.savePreset ("Warm", "left");

    rig.manager.loadPreset ("Warm", "right");

    EXPECT_EQ (linesAfterHeader (rig), juce::StringArray ({
        "loadPreset Loading preset: Warm",
        "loadPreset getChildFile",
        "loadPreset after getChildFile",
        "loadPreset XmlDocument",
        "loadPreset XmlDocument after",
        "loadPreset XmlDocument after fromXml",
        "loadPreset XmlDocument after getStereoValueTree",
        "loadPreset XmlDocument after replaceState" }));
}

TEST (PresetLog, anEmptyNameWritesExactlyOneLine)
{
    PresetRig rig;
    const auto header = rig.manager.getLogFile().loadFileAsString();

    rig.manager.loadPreset ({}, "left");

    EXPECT_EQ (rig.manager.getLogFile().loadFileAsString(), header + "loadPreset Loading preset: \r\n");
}

TEST (PresetLog, aMissingFileIsLoggedWithItsPath)
{
    PresetRig rig;

    rig.manager.loadPreset ("Gone", "left");

    juce::StringArray expected { "loadPreset Loading preset: Gone", "loadPreset getChildFile", "loadPreset after getChildFile" };
    expected.add ("Preset file " + rig.presetFolder.getChildFile ("Gone.preset").getFullPathName() + " does not exist");
    EXPECT_EQ (linesAfterHeader (rig), expected);
}

TEST (PresetLog, anUnreadableFileIsLoggedAndStopsTheLoad)
{
    PresetRig rig;
    // The root element is left open, so the text cannot be parsed as XML.
    const auto file = rig.writePreset ("Broken", "<Lyrasene>");

    rig.manager.loadPreset ("Broken", "left");

    const auto lines = linesAfterHeader (rig);
    ASSERT_EQ (lines.size(), 6);
    EXPECT_EQ (lines[5], "Preset file " + file.getFullPathName() + " is not a readable preset");
}
