#include "PresetLog.h"

juce::File PresetLog::getDefaultFolder()
{
    return juce::FileLogger::getSystemLogFileFolder().getChildFile ("logs");
}

juce::File PresetLog::getFileFor (const juce::File& folder, juce::Time creationTime)
{
    return folder.getChildFile (nameRoot + creationTime.formatted ("%Y-%m-%d_%H-%M-%S"))
                 .withFileExtension (extension)
                 .getNonexistentSibling();
}

std::unique_ptr<juce::FileLogger> PresetLog::create (const juce::File& folder)
{
    // A negative size limit: the new file is never trimmed (it is empty anyway).
    return std::make_unique<juce::FileLogger> (getFileFor (folder, juce::Time::getCurrentTime()), welcomeMessage, -1);
}
