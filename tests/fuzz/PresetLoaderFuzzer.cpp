// Arbitrary bytes as a preset file, loaded into one channel. Whatever the file
// holds, no parameter ends NaN or outside its range, and a file that is not
// loaded leaves every parameter as it was.
#include "AudioPluginAudioProcessor.h"
#include "FuzzChecks.h"
#include "PresetManager.h"

namespace
{
    HidControlThread::Options idleLink()
    {
        // The link is stepped by nobody: what it would send only queues.
        HidControlThread::Options options;
        options.startThread = false;
        return options;
    }

    struct Rig
    {
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("tq9-preset-fuzz-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        AudioPluginAudioProcessor processor { idleLink() };
        PresetManager manager { processor.parameters, folder.getChildFile ("presets"), folder.getChildFile ("logs") };
    };

    std::unique_ptr<Rig> rig;

    std::vector<float> values()
    {
        std::vector<float> result;

        for (auto* parameter : rig->processor.getParameters())
            result.push_back (parameter->getValue());

        return result;
    }

    void cleanUp()
    {
        if (rig != nullptr)
            rig->folder.deleteRecursively();

        rig.reset();
        juce::shutdownJuce_GUI();
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    rig = std::make_unique<Rig>();

    // A notifier thread still starting while the process exits can touch the
    // framework's statics after they are gone; this target needs none.
    rig->processor.deviceNotifier.stopThread (1000);
    std::atexit (cleanUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& manager = rig->manager;

    for (auto* p : rig->processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());

    const auto file = manager.getPresetFolder().getChildFile ("Fuzz." + manager.getPresetExtension());

    if (! file.replaceWithData (data, size))
        FuzzChecks::fail ("cannot write " + file.getFullPathName());

    const auto before = values();
    manager.getCurrentPresetName() = juce::String();
    manager.loadPreset ("Fuzz", size % 2 == 0 ? "left" : "right");

    FuzzChecks::deliverPostedCalls();
    FuzzChecks::checkParameters (rig->processor);

    if (manager.getCurrentPresetName().toString().isEmpty() && values() != before)
        FuzzChecks::fail ("a preset that was not loaded changed the parameters");

    // Keep the queue of a link nobody steps from growing without bound.
    while (rig->processor.controlThread.processNextCommand()) {}

    // Each load appends to the log; a long run must not fill the disk.
    manager.getLogFile().deleteFile();
    return 0;
}
