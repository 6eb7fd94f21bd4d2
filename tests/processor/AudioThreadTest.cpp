// A host's audio thread changes the mode, as automation does, while the editor
// is closed and while it is open: nothing of ours allocates or takes a lock
// there. The whole program's allocator and mutex lock are replaced to count
// the calls made on that thread (bench/HeapCounter, bench/LockWaitCounter).
#include "AudioPluginAudioProcessorEditor.h"
#include "HeapCounter.h"
#include "LockWaitCounter.h"

#include "MessagePump.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    struct Counts
    {
        long heapCalls = 0;
        long locks = 0;
    };

    /** Mode changes made on a thread of its own as a host's automation makes
        them, each before a block; the first few, which find every path cold,
        are not counted.
    */
    Counts modeChangesOnAnAudioThread (AudioPluginAudioProcessor& processor, int changes)
    {
        auto* mode = processor.parameters.getParameter (ParameterSet::modeId);
        const auto lastChoice = (float) (ParameterSet::modeChoices().size() - 1);
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        Counts counts;

        std::thread audio ([&]
        {
            HeapCounter::markThisThread();
            LockWaitCounter::markThisThread();

            const auto change = [&] (int i)
            {
                processor.processBlock (buffer, midi);
                mode->setValueNotifyingHost ((float) ((i + 1) % (int) (lastChoice + 1)) / lastChoice);
            };

            for (int i = 0; i < 3; ++i)
                change (i);

            HeapCounter::reset();
            LockWaitCounter::reset();
            HeapCounter::setCounting (true);

            for (int i = 3; i < 3 + changes; ++i)
                change (i);

            HeapCounter::setCounting (false);
            counts = { HeapCounter::count(), LockWaitCounter::locksTaken() };
            processor.processBlock (buffer, midi);
        });

        audio.join();
        return counts;
    }

    int shownMode (AudioPluginAudioProcessorEditor& editor)
    {
        const auto buttons = editor.getModeSelector().getButtons();

        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->getToggleState())
                return (int) i;

        return -1;
    }
}

TEST (AudioThread, modeChangesAllocateNothingAndTakeNoLockOfOursWithTheEditorOpenOrClosed)
{
    constexpr int changes = 100;
    const ScratchFolders folders;
    AudioPluginAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    const auto closed = modeChangesOnAnAudioThread (processor, changes);
    MessagePump::runFor (100);

    auto editor = std::make_unique<AudioPluginAudioProcessorEditor> (processor, processor.parameters, &processor.controlThread,
                                                                     folders.presets, folders.logs);
    MessagePump::flush();
    const auto open = modeChangesOnAnAudioThread (processor, changes);

    EXPECT_EQ (closed.heapCalls, 0);
    EXPECT_EQ (open.heapCalls, 0);
    // The framework locks its own listener list at every change, editor or not.
    EXPECT_EQ (open.locks, closed.locks) << "with the editor closed: " << closed.locks;

    // The editor follows the changes made there all the same.
    const auto expected = juce::roundToInt (processor.modeValue.load());
    EXPECT_TRUE (MessagePump::until ([&] { return shownMode (*editor) == expected; }))
        << "shows " << shownMode (*editor) << ", the mode is " << expected;

    // And a mode a state brings in, loaded on a host thread of its own.
    const auto loaded = (expected + 1) % ParameterSet::modeChoices().size();
    auto state = processor.parameters.copyState();

    for (auto param : state)
        if (param.getProperty ("id").toString() == ParameterSet::modeId)
            param.setProperty ("value", loaded, nullptr);

    juce::MemoryBlock data;
    AudioPluginAudioProcessor::copyXmlToBinary (*state.createXml(), data);
    std::thread host ([&] { processor.setStateInformation (data.getData(), (int) data.getSize()); });
    host.join();
    EXPECT_TRUE (MessagePump::until ([&] { return shownMode (*editor) == loaded; }))
        << "shows " << shownMode (*editor) << " after a state with " << loaded;

    editor.reset();
    processor.releaseResources();
    MessagePump::flush();
}
