// Arbitrary bytes as a preset file, loaded into one channel. Whatever the file
// holds, no parameter ends NaN or outside its range, and a file that is not
// loaded leaves every parameter as it was.
#include "AudioPluginAudioProcessor.h"
#include "PresetManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
    struct Rig
    {
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("tq9-preset-fuzz-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        AudioPluginAudioProcessor processor;
        PresetManager manager { processor.parameters, folder.getChildFile ("presets"), folder.getChildFile ("logs") };
    };

    std::unique_ptr<Rig> rig;

    [[noreturn]] void fail (const juce::String& what)
    {
        std::fprintf (stderr, "preset loader fuzzer: %s\n", what.toRawUTF8());
        std::abort();
    }

    std::vector<float> realValues()
    {
        std::vector<float> values;

        for (auto* p : rig->processor.getParameters())
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
            const auto& range = parameter->getNormalisableRange();
            const auto real = parameter->convertFrom0to1 (parameter->getValue());

            if (! std::isfinite (real) || real < range.start || real > range.end)
                fail (parameter->getParameterID() + " left its range: " + juce::String (real));

            values.push_back (real);
        }

        return values;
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
        fail ("cannot write " + file.getFullPathName());

    const auto before = realValues();
    manager.getCurrentPresetName() = juce::String();
    manager.loadPreset ("Fuzz", size % 2 == 0 ? "left" : "right");

    const auto after = realValues();

    if (manager.getCurrentPresetName().toString().isEmpty() && after != before)
        fail ("a preset that was not loaded changed the parameters");

    // Each load appends to the log; a long run must not fill the disk.
    manager.getLogFile().deleteFile();
    return 0;
}
