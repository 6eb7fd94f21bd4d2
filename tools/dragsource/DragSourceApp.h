#pragma once

#include "DragSource.h"

//==============================================================================
/**
    Opens one DragSource window for the files named on the command line and
    quits when their drag has finished, or when no drag has finished within
    a minute (with exit code 1).
*/
class DragSourceApp : public juce::JUCEApplication
{
public:
    DragSourceApp() = default;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

private:
    static constexpr int timeoutMilliseconds = 60000;

    std::unique_ptr<DragSource> window;
};
