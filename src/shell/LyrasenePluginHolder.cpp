/*
 * The constructor creates the processor first and loads the saved state second, because loading
 * without a processor returns early. Saving and loading both do nothing while the settings or the
 * processor is missing.
 */
#include "LyrasenePluginHolder.h"

#include "AudioPluginAudioProcessor.h"

namespace juce
{

LyrasenePluginHolder::LyrasenePluginHolder (PropertySet* settingsToUse, bool takeOwnershipOfSettings)
    : settings (settingsToUse, takeOwnershipOfSettings)
{
    createPlugin();
    reloadPluginState();
}

LyrasenePluginHolder::~LyrasenePluginHolder()
{
    deletePlugin();
}

void LyrasenePluginHolder::createPlugin()
{
    // createPluginFilter takes no arguments, so the wrapper type reaches the new processor's
    // constructor through this setting, which is cleared again once the processor exists.
    AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Standalone);
    std::unique_ptr<AudioProcessor> created (createPluginFilter());
    AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Undefined);

    processor = std::move (created);
}

void LyrasenePluginHolder::deletePlugin()
{
    processor = nullptr;
}

void LyrasenePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    MemoryBlock data;
    processor->getStateInformation (data);
    settings->setValue (filterStateKey, data.toBase64Encoding());
}

void LyrasenePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    MemoryBlock data;

    // When nothing usable is stored, the processor keeps the state it was created with.
    if (data.fromBase64Encoding (settings->getValue (filterStateKey)) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

} // namespace juce
