/*
 * Gives preset tests a real processor and manager working in a random folder under the system's
 * temporary one, with helpers to set, read and check parameters in real units. The members of
 * PresetRig are built in order: the root, the folders in it, the processor, then the manager on
 * that processor's parameters. listing() shows what an operation left on disk, and ScratchTrash
 * points HOME and XDG_DATA_HOME into a test's own root, so it has to exist before anything is
 * moved to the trash.
 */
#pragma once

#include "AudioPluginAudioProcessor.h"
#include "PresetManager.h"
#include "ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <cmath>

//==============================================================================
/** A processor and a preset store on folders of their own, removed afterwards.
    The processor's link is never stepped: what it would send only queues. */
struct PresetRig
{
    ~PresetRig() { root.deleteRecursively(); }

    static HidControlThread::Options idleLink()
    {
        HidControlThread::Options options;
        options.startThread = false;
        return options;
    }

    // The random 64-bit suffix keeps tests that run at the same time out of each other's folders.
    // This stays the first member, as the folders below are derived from it.
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tq9-presets-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    juce::File presetFolder = root.getChildFile ("presets");
    juce::File logFolder = root.getChildFile ("logs");
    AudioPluginAudioProcessor processor { idleLink() };
    // Declared after the processor whose parameters it is given, so it is also destroyed before
    // them.
    PresetManager manager { processor.parameters, presetFolder, logFolder };

    //==============================================================================
    void setValue (const juce::String& id, float realValue)
    {
        // The id must be one the parameter tree knows, because an unknown one yields a null
        // pointer. The host call takes a value from 0 to 1, hence the conversion from real units.
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    float getValue (const juce::String& id) const
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    std::map<juce::String, float> getAllValues() const
    {
        std::map<juce::String, float> values;

        for (const auto& id : ParameterSet::allIds())
            values[id] = getValue (id);

        return values;
    }

    /** Gives every parameter a value other than its default. */
    void scramble (int seed)
    {
        // The same seed repeats the same values, so a failure can be reproduced. nextFloat() gives
        // 0 up to but not including 1, the normalised scale setValueNotifyingHost() expects.
        juce::Random random (seed);

        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
    }

    juce::File writePreset (const juce::String& name, const juce::String& text) const
    {
        auto file = presetFolder.getChildFile (name + ".preset");
        file.replaceWithText (text);
        return file;
    }

    juce::StringArray getLogLines() const
    {
        juce::StringArray lines;
        // A log that does not exist reads as an empty string and so gives no lines.
        lines.addLines (manager.getLogFile().loadFileAsString());
        return lines;
    }

    void expectAllFiniteAndInRange() const
    {
        for (const auto& id : ParameterSet::allIds())
        {
            auto* parameter = processor.parameters.getParameter (id);
            // The range is in real units, as is getValue(), so the two compare without conversion.
            const auto& range = parameter->getNormalisableRange();
            const auto value = getValue (id);
            EXPECT_TRUE (std::isfinite (value)) << id;
            EXPECT_GE (value, range.start) << id;
            EXPECT_LE (value, range.end) << id;
        }
    }
};

//==============================================================================
/** Every file and folder in a folder, hidden ones included, by name. */
inline juce::StringArray listing (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (file.getFileName());

    // Sorting with case makes the result independent of the file system's order and puts capitals
    // first: "KICK.preset", "Kick.preset", "Snare.preset", "kick.preset".
    names.sort (false);
    return names;
}

//==============================================================================
/** A scratch data folder and home for the test's own trash. */
struct ScratchTrash
{
    explicit ScratchTrash (const juce::File& root)
        : home (root.getChildFile ("home")),
          dataHome (root.getChildFile ("data")),
          homeVariable ("HOME", home.getFullPathName().toRawUTF8()),
          dataHomeVariable ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8())
    {
        // Only the home is created. The data folder is left absent, so a test can put a plain file
        // in its place to make the trash fail.
        home.createDirectory();
    }

    juce::File home, dataHome;
    ScopedEnvironmentVariable homeVariable, dataHomeVariable;
    juce::File files = dataHome.getChildFile ("Trash/files");
    juce::File info = dataHome.getChildFile ("Trash/info");
};
