#include "HostedPlugin.h"

HostedPlugin::HostedPlugin (const juce::String& formatName, const juce::File& bundleToLoad, const juce::String& lv2Uri,
                            double sampleRate, int blockSize)
    : lv2 (formatName == "LV2"), bundle (bundleToLoad)
{
    juce::OwnedArray<juce::PluginDescription> found;

    if (lv2)
    {
        format = std::make_unique<juce::LV2PluginFormat>();
        // The LV2 world reads whole folders of bundles; the built bundle's
        // folder joins the standard ones, and the URI picks ours out.
        format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        format->findAllTypesForFile (found, lv2Uri);
    }
    else
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        format->findAllTypesForFile (found, bundle.getFullPathName());
    }

    if (found.isEmpty())
    {
        error = "no plug-in in " + bundle.getFullPathName();
        return;
    }

    instance = format->createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

juce::Array<juce::AudioProcessorParameter*> HostedPlugin::pluginParameters() const
{
    auto all = instance->getParameters();
    all.removeFirstMatchingValue (instance->getBypassParameter());
    return all;
}

juce::AudioProcessorParameter* HostedPlugin::find (const ExpectedParameter& expected) const
{
    const auto parameters = pluginParameters();

    // A VST3 parameter's id is a number the plug-in makes from its id; VST3
    // hosts keep the plug-in's order, so the place identifies it.
    if (! lv2)
        return parameters[expected.index];

    // An LV2 parameter is named by its URI: the plug-in's URI, ":" and its id.
    for (auto* parameter : parameters)
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID().fromLastOccurrenceOf (":", false, false) == expected.id)
                return parameter;

    return nullptr;
}

float HostedPlugin::hostValue (const ExpectedParameter& expected, float real, float normalised) const
{
    return lv2 ? (real - expected.start) / (expected.end - expected.start) : normalised;
}

float HostedPlugin::hostValueForDevice (const ExpectedParameter& expected, int deviceValue) const
{
    return hostValue (expected, expected.deviceReal[(size_t) deviceValue], expected.deviceNormalised[(size_t) deviceValue]);
}

bool HostedPlugin::bundleLibraryIsMapped() const
{
    const auto maps = juce::File ("/proc/self/maps").loadFileAsString();

    for (auto& library : bundle.findChildFiles (juce::File::findFiles, true, "*.so"))
        if (maps.contains (library.getFullPathName()))
            return true;

    return false;
}
