// Arbitrary bytes as a preset file, loaded into one channel. Whatever the file
// holds, no parameter ends NaN or outside its range, and a file that is not
// loaded leaves every parameter as it was.
//
// Most inputs go straight to the parser and the values' installation; one in
// sixteen is written to a file and loaded by name, as the program does. The
// file and its log cost some twenty system calls per load, more than half of
// an input's time.
#include "AudioPluginAudioProcessor.h"
#include "FuzzChecks.h"
#include "PresetManager.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    HidControlThread::Options idleLink()
    {
        // The link is stepped by nobody: what it would send only queues.
        HidControlThread::Options options;
        options.startThread = false;
        return options;
    }

    // Every input is written to a file and read back: in memory where the
    // system offers a folder there, so that a run is not held up by the disk.
    juce::File makeScratchFolder()
    {
        const juce::File shared ("/dev/shm");
        const auto parent = shared.isDirectory() ? shared : juce::File::getSpecialLocation (juce::File::tempDirectory);
        auto pattern = parent.getChildFile ("tq9-preset-fuzz-XXXXXX").getFullPathName().toStdString();

        if (::mkdtemp (pattern.data()) == nullptr)
            FuzzChecks::fail ("cannot make a scratch folder in " + parent.getFullPathName());

        return juce::File (pattern);
    }

    struct Rig
    {
        juce::File folder = makeScratchFolder();
        AudioPluginAudioProcessor processor { idleLink() };
        // The log goes below a device, where no file can be made: what it
        // would say does not depend on the preset's bytes, its writes took a
        // fifth of each input's time, and a long run would fill the disk.
        PresetManager manager { processor.parameters, folder.getChildFile ("presets"), juce::File ("/dev/null").getChildFile ("logs") };
        juce::File file = manager.getPresetFolder().getChildFile ("Fuzz." + manager.getPresetExtension());
        /** The preset file, held open so that each input only replaces its contents. */
        int descriptor = -1;
    };

    std::unique_ptr<Rig> rig;

    std::vector<float> values()
    {
        std::vector<float> result;

        for (auto* parameter : rig->processor.getParameters())
            result.push_back (parameter->getValue());

        return result;
    }

    void writePresetFile (const std::uint8_t* data, std::size_t size)
    {
        if (::ftruncate (rig->descriptor, 0) != 0
            || (size > 0 && ::pwrite (rig->descriptor, data, size, 0) != (ssize_t) size))
            FuzzChecks::fail ("cannot write " + rig->file.getFullPathName());
    }

    void cleanUp()
    {
        if (rig != nullptr)
        {
            ::close (rig->descriptor);
            rig->folder.deleteRecursively();
        }

        rig.reset();
        juce::shutdownJuce_GUI();
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    rig = std::make_unique<Rig>();
    rig->descriptor = ::open (rig->file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);

    if (rig->descriptor < 0)
        FuzzChecks::fail ("cannot create " + rig->file.getFullPathName());

    // A notifier thread still starting while the process exits can touch the
    // framework's statics after they are gone; this target needs none.
    rig->processor.deviceNotifier.stopThread (1000);
    std::atexit (cleanUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& manager = rig->manager;

    // Only what the last input changed: a preset never changes the mode, so
    // no mode change is made here either, and none is posted.
    for (auto* p : rig->processor.getParameters())
        if (p->getValue() != p->getDefaultValue())
            p->setValueNotifyingHost (p->getDefaultValue());

    const auto* channel = size % 2 == 0 ? "left" : "right";
    const auto before = values();
    auto loaded = false;

    if (size % 16 == 1)
    {
        writePresetFile (data, size);
        manager.getCurrentPresetName() = juce::String();
        manager.loadPreset ("Fuzz", channel);
        loaded = manager.getCurrentPresetName().toString().isNotEmpty();
    }
    else if (const auto document = PresetManager::parsePresetData ({ data, size }))
    {
        manager.applyPreset (*document, channel);
        loaded = true;
    }

    FuzzChecks::runPendingMessages();
    FuzzChecks::checkParameters (rig->processor);

    if (! loaded && values() != before)
        FuzzChecks::fail ("a preset that was not loaded changed the parameters");

    // Keep the queue of a link nobody steps from growing without bound.
    while (rig->processor.controlThread.processNextCommand()) {}

    return 0;
}
