// Saved states from outside the program: arbitrary bytes, and XML texts
// wrapped in a valid header so that mutated documents get past it. Whatever
// arrives, loading never crashes or hangs and every parameter ends finite
// and within its range, in the setting shown and in the one compared with it.
#include "AudioPluginAudioProcessor.h"
#include "FuzzChecks.h"
#include "ThreadStopping.h"

#include <cstdint>

namespace
{
    std::unique_ptr<AudioPluginAudioProcessor> processor;

    void cleanUp()
    {
        processor.reset();
        juce::shutdownJuce_GUI();
    }

    juce::MemoryBlock wrapAsStateData (const std::uint8_t* text, std::size_t size)
    {
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) size);
        block.append (&length, 4);
        block.append (text, size);
        block.append ("", 1);
        return block;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();

    // The link is stepped by nobody: reconnect requests only queue.
    HidControlThread::Options options;
    options.startThread = false;
    processor = std::make_unique<AudioPluginAudioProcessor> (options);

    // The notifier has nothing to do here. Stopped now, it cannot still be
    // starting while the process exits and its statics are torn down.
    ThreadStopping::stopWithoutKilling (processor->deviceNotifier);
    std::atexit (cleanUp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    // The first byte chooses: raw state data, or the rest as the XML text.
    if ((data[0] & 1) == 0)
    {
        processor->setStateInformation (data + 1, (int) (size - 1));
    }
    else
    {
        const auto block = wrapAsStateData (data + 1, size - 1);
        processor->setStateInformation (block.getData(), (int) block.getSize());
    }

    FuzzChecks::runPendingMessages();
    FuzzChecks::checkParameters (*processor);

    // The compared setting the state brought, shown in its turn.
    processor->history.showSetting (! processor->history.isShowingB());
    FuzzChecks::checkParameters (*processor);

    // Keep the queue of a link nobody steps from growing without bound.
    while (processor->controlThread.processNextCommand()) {}

    return 0;
}
