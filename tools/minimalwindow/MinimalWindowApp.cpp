/*
 * Creates the window at start-up and destroys it in shutdown(), while the framework is still up.
 */
#include "MinimalWindowApp.h"

const juce::String MinimalWindowApp::getApplicationName() { return "Minimal Window"; }
const juce::String MinimalWindowApp::getApplicationVersion() { return "1.0.0"; }
bool MinimalWindowApp::moreThanOneInstanceAllowed() { return true; }

void MinimalWindowApp::initialise (const juce::String&)
{
    mainWindow = std::make_unique<MinimalWindow> (getApplicationName());
    // The constructor puts the window on the desktop but leaves it hidden.
    mainWindow->setVisible (true);
}

void MinimalWindowApp::shutdown()
{
    mainWindow = nullptr;
}
