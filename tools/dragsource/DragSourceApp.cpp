#include "DragSourceApp.h"

const juce::String DragSourceApp::getApplicationName() { return "tq9 drag source"; }
const juce::String DragSourceApp::getApplicationVersion() { return "1.0.0"; }
bool DragSourceApp::moreThanOneInstanceAllowed() { return true; }

void DragSourceApp::initialise (const juce::String&)
{
    // The receiver gets full paths, as a file manager gives them.
    juce::StringArray files;

    for (const auto& argument : getCommandLineParameterArray())
        files.add (juce::File::getCurrentWorkingDirectory().getChildFile (argument).getFullPathName());

    window = std::make_unique<DragSource> (getApplicationName(), files);

    // A drag that never reaches a window must not keep a test waiting.
    juce::Timer::callAfterDelay (timeoutMilliseconds, [this]
    {
        setApplicationReturnValue (1);
        quit();
    });
}

void DragSourceApp::shutdown()
{
    window = nullptr;
}
