#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The diagnostic log of preset loading: one date-stamped file per preset
    store, never reused, never trimmed.

    The file is closed between writes, so nothing stays open.
*/
class PresetLog
{
public:
    /** "logs" in the user's application-data folder. */
    static juce::File getDefaultFolder();

    /** "lyrasene_log" + the local time as %Y-%m-%d_%H-%M-%S + ".txt" in the
        folder, or a free neighbouring name when that file exists already. */
    static juce::File getFileFor (const juce::File& folder, juce::Time creationTime);

    /** Creates the folder when missing and a new log file in it that starts
        with the welcome header. Failures to write are not reported. */
    static std::unique_ptr<juce::FileLogger> create (const juce::File& folder);

    static constexpr const char* nameRoot = "lyrasene_log";
    static constexpr const char* extension = ".txt";
    static constexpr const char* welcomeMessage = "Welcome to lyrasene";
};
