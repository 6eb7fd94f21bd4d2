#pragma once

#include <juce_core/juce_core.h>

/** Preset and log folders of a test's own, removed with it, so that no test
    touches the machine's real preset folder or logs. */
struct ScratchFolders
{
    ScratchFolders()
    {
        presets.createDirectory();
        logs.createDirectory();
    }

    ~ScratchFolders() { root.deleteRecursively(); }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("tq9-editor-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    juce::File presets = root.getChildFile ("presets");
    juce::File logs = root.getChildFile ("logs");
};
