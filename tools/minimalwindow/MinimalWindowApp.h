/*
 * Declares the application object that owns the window for the length of a run; closing the window
 * ends the message loop, and shutdown() follows.
 */
#pragma once

#include "MinimalWindow.h"

//==============================================================================
/** Opens one MinimalWindow and quits when it is closed. */
class MinimalWindowApp : public juce::JUCEApplication
{
public:
    MinimalWindowApp() = default;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

private:
    // Null before initialise() and again after shutdown().
    std::unique_ptr<MinimalWindow> mainWindow;
};
