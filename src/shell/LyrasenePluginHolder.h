#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace juce
{

//==============================================================================
/**
    Creates and owns the program's processor. It opens no audio or MIDI
    device and never reads the saved state back: the processor always starts
    from its defaults.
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

    OptionalScopedPointer<PropertySet> settings;
    std::unique_ptr<AudioProcessor> processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyrasenePluginHolder)
};

} // namespace juce
