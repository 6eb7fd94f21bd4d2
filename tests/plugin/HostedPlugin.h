#pragma once

#include "ExpectedParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    A plug-in loaded from its bundle on disk by the framework's own hosting,
    as a DAW loads it, on the message thread. The two formats differ in how a
    host names and scales a parameter; this is the one place that knows how.
*/
class HostedPlugin
{
public:
    /** Loads the plug-in of the bundle: "VST3" (the .vst3 folder) or "LV2"
        (the .lv2 folder, whose plug-in has the given URI). */
    HostedPlugin (const juce::String& formatName, const juce::File& bundle, const juce::String& lv2Uri,
                  double sampleRate = 48000.0, int blockSize = 512);

    /** The instance; nullptr when loading failed (see error). */
    juce::AudioPluginInstance* get() const noexcept { return instance.get(); }

    juce::String error;

    /** The plug-in's own parameters: all a host shows but the bypass a format adds. */
    juce::Array<juce::AudioProcessorParameter*> pluginParameters() const;

    /** The host's parameter for an expected one; nullptr when there is none. */
    juce::AudioProcessorParameter* find (const ExpectedParameter& expected) const;

    /** The value a host gives the parameter for a value the plug-in knows as
        real and normalised: VST3 hosts use the plug-in's own normalisation,
        LV2 hosts spread the real range linearly. */
    float hostValue (const ExpectedParameter& expected, float real, float normalised) const;

    /** The same for a channel control's device value 0 to 40. */
    float hostValueForDevice (const ExpectedParameter& expected, int deviceValue) const;

    /** Whether the shared object in the bundle is mapped into this process,
        that is, whether this very bundle was loaded and not another copy. */
    bool bundleLibraryIsMapped() const;

    bool isLv2() const noexcept { return lv2; }

private:
    const bool lv2;
    const juce::File bundle;
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
