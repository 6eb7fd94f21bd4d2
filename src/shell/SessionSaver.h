#pragma once

#include "LyrasenePluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

//==============================================================================
/**
    Keeps the settings file in step with the session, so that a crash, a power
    cut or a lost display costs at most the last second: the window's position
    and display scale and the processor's state are written within about a
    second of changing, at most once a second while they keep changing, and
    never while nothing does.

    The framework's PropertiesFile writes the whole file to a temporary file in
    the same folder, flushed to the disk, and renames it over the old one, so
    that the file on disk is always either the old session or the new one.
*/
class SessionSaver : private juce::Timer,
                     private juce::AudioProcessorListener
{
public:
    static constexpr int checkIntervalMs = 1000;

    /** Watches the holder's processor, the window's position and the display
        scale, and writes them to the settings file. The file's own delayed
        saving is meant to be off (a negative millisecondsBeforeSaving): this
        decides when it writes.
    */
    SessionSaver (juce::LyrasenePluginHolder& holder, juce::Component& window, juce::PropertiesFile& settings);
    ~SessionSaver() override;

    /** Stores the session in the settings and writes the file if anything
        in it changed. Message thread only. It makes no call to the window
        system, so it may run after the display is gone.
    */
    void saveNow();

private:
    void timerCallback() override;
    bool mayHaveChanged();

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;

    juce::LyrasenePluginHolder& holder;
    juce::Component& window;
    juce::PropertiesFile& settings;

    /** Set on whichever thread changed a parameter (the link changes them on
        its own thread); taken on the message thread. Set at first, so that the
        first check compares the state with what the file holds. */
    std::atomic<bool> parameterChanged { true };

    /** The unit open and the unit chosen, as last compared. */
    juce::String lastUnitChoice;
    bool lastAutoConnect = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionSaver)
};
