#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace juce
{

//==============================================================================
/**
    Creates and owns the program's processor and carries its state from one
    session to the next: stored in the settings whenever the session saver
    asks, given back to the processor as soon as it is created, before any
    editor shows it. It opens no audio or MIDI device.
*/
class LyrasenePluginHolder
{
public:
    static constexpr const char* filterStateKey = "filterState";

    LyrasenePluginHolder (PropertySet* settingsToUse, bool takeOwnershipOfSettings = false);
    virtual ~LyrasenePluginHolder();

    virtual void createPlugin();
    virtual void deletePlugin();

    /** Stores the processor's state in the settings as base-64 text. */
    void savePluginState();

    /** Gives the state stored in the settings back to the processor. Text that
        is not base-64 is ignored; the processor deals with anything else.
    */
    void reloadPluginState();

    OptionalScopedPointer<PropertySet> settings;
    std::unique_ptr<AudioProcessor> processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyrasenePluginHolder)
};

} // namespace juce
