// A plug-in host calls the processor from threads of its own: it may install
// a saved state on one while its audio thread applies automation.
#include "AudioPluginAudioProcessor.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    int queuedCommandsFor (AudioPluginAudioProcessor& processor, const juce::String& id)
    {
        const auto control = ControlMap::getControlNumber (id);
        int count = 0;

        for (auto& command : processor.controlThread.getQueuedCommands())
            count += command.kind == CommandKind::setControl && command.control == control ? 1 : 0;

        return count;
    }
}

TEST (HostThreads, automationOnAnotherThreadDuringAStateLoadIsSentAsItsOwnChange)
{
    VirtualHidBus::instance().reset();
    HidControlThread::Options options;
    options.startThread = false;
    AudioPluginAudioProcessor processor (options);

    // The host's main thread is in the middle of installing a state.
    processor.stateReplacementStarted();

    std::thread audioThread ([&processor]
    {
        auto* gain = processor.parameters.getParameter ("gain_lo_left");
        gain->setValueNotifyingHost (gain->convertTo0to1 (4.0f));
    });
    audioThread.join();

    EXPECT_EQ (queuedCommandsFor (processor, "gain_lo_left"), 1) << "the automation waited for the state";

    processor.stateReplacementFinished();
    EXPECT_EQ (queuedCommandsFor (processor, "gain_lo_left"), 1) << "the automation was taken for part of the state";
    MessagePump::flush();
}

TEST (HostThreads, changesOnOtherThreadsDuringAPresetLoadStillReachTheUnit)
{
    VirtualHidBus::instance().reset();
    HidControlThread::Options options;
    options.startThread = false;
    AudioPluginAudioProcessor processor (options);

    juce::MemoryBlock savedState;
    {
        AudioPluginAudioProcessor other (options);
        auto* gain = other.parameters.getParameter ("gain_hi_left");
        gain->setValueNotifyingHost (gain->convertTo0to1 (-6.0f));
        other.getStateInformation (savedState);
    }

    // The message thread is in the middle of loading a preset, whose own
    // changes are sent together afterwards.
    processor.controlThread.holdSendingOnThisThread();

    std::thread hostThreads ([&processor, &savedState]
    {
        auto* gain = processor.parameters.getParameter ("gain_lo_left");
        gain->setValueNotifyingHost (gain->convertTo0to1 (4.0f));
        processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
    });
    hostThreads.join();

    auto* own = processor.parameters.getParameter ("gain_mid_left");
    own->setValueNotifyingHost (own->convertTo0to1 (2.0f));

    processor.controlThread.resumeSending();

    EXPECT_EQ (queuedCommandsFor (processor, "gain_mid_left"), 0) << "the preset's own change went one by one";
    EXPECT_EQ (queuedCommandsFor (processor, "gain_lo_left"), 2) << "the automation, then the state that set it back";
    EXPECT_EQ (queuedCommandsFor (processor, "gain_hi_left"), 1) << "the state load's send was lost";
    MessagePump::flush();
}

TEST (HostThreads, aProcessorDestroyedOnAHostThreadWhileItsPostedCallsRunIsNeverUsedAfterwards)
{
    // The host's thread makes, drives and destroys instances while the message
    // thread runs what they posted: copies of the left channel after mode
    // changes, and changes the unit reported. The sanitizers catch a call
    // that uses an instance being destroyed.
    auto& bus = VirtualHidBus::instance();
    bus.reset();
    bus.addUnit ("TQ9H0001", HidDevice::defaultVendorId);
    std::atomic<bool> done { false };

    std::thread hostThread ([&]
    {
        for (int i = 0; i < 40; ++i)
        {
            HidControlThread::Options options;
            options.startThread = false;
            auto processor = std::make_unique<AudioPluginAudioProcessor> (options);
            auto& link = processor->controlThread;
            link.refreshDeviceList();
            link.queueConnect ("Vostrel_TQ9 TQ9H0001");
            while (link.processNextCommand()) {}

            for (int turn = 0; turn < 10; ++turn)
            {
                bus.withUnit ("TQ9H0001", [turn] (VirtualUnit& unit) { unit.turnControl (turn, 30); });
                link.pollDevice (0);

                auto* mode = processor->parameters.getParameter (ParameterSet::modeId);
                mode->setValueNotifyingHost (mode->convertTo0to1 ((float) (turn % 3)));
            }

            processor = nullptr;
        }

        done = true;
    });

    while (! done)
        MessagePump::step();

    hostThread.join();
    MessagePump::flush();
    bus.reset();
}

TEST (HostThreads, automationAndModeChangesNeverWaitForTheLinksQueue)
{
    // The message thread (or the control thread) holds the queue's lock for
    // as long as it likes; the host's audio thread hands its changes over
    // and goes on, and they still reach the link.
    VirtualHidBus::instance().reset();
    HidControlThread::Options options;
    options.startThread = false;
    AudioPluginAudioProcessor processor (options);
    std::atomic<bool> audioThreadDone { false };
    std::thread audioThread;

    {
        const juce::ScopedLock heldForWork (processor.controlThread.queueLock);

        audioThread = std::thread ([&]
        {
            auto* gain = processor.parameters.getParameter ("gain_lo_left");
            auto* mode = processor.parameters.getParameter (ParameterSet::modeId);

            for (int i = 0; i < 100; ++i)
                gain->setValueNotifyingHost (gain->convertTo0to1 ((float) (i % 20) - 10.0f));

            mode->setValueNotifyingHost (mode->convertTo0to1 ((float) ParameterSet::Mode::dualMono));
            audioThreadDone = true;
        });

        for (int i = 0; i < 500 && ! audioThreadDone; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        EXPECT_TRUE (audioThreadDone.load()) << "the audio thread waited for the lock";
    }

    audioThread.join();

    // The newest value of each, not every step on the way.
    EXPECT_EQ (queuedCommandsFor (processor, "gain_lo_left"), 1);
    const auto queued = processor.controlThread.getQueuedCommands();
    EXPECT_TRUE (std::any_of (queued.begin(), queued.end(), [] (const ControlCommand& c) { return c.control == ControlMap::dualMonoButton; }));
    MessagePump::flush();
}

TEST (HostThreads, automationOnTheAudioThreadReachesTheUnitWithOrWithoutABlockAfterIt)
{
    // A change on the audio thread wakes the link when the block starts; one
    // the host makes with no block after it (a flush of its parameters) is
    // still found.
    constexpr const char* serial = "TQ9A0001";
    auto& bus = VirtualHidBus::instance();
    bus.reset();
    bus.addUnit (serial, HidDevice::defaultVendorId);

    {
        AudioPluginAudioProcessor processor;
        processor.controlThread.refreshDeviceList();
        processor.controlThread.queueConnect (juce::String ("Vostrel_TQ9 ") + serial);
        ASSERT_TRUE (MessagePump::until ([&processor] { return processor.controlThread.isConnected(); }, 5000));
        processor.prepareToPlay (48000.0, 64);

        const auto unitValue = [&bus] (const juce::String& id)
        {
            int value = -1;
            bus.withUnit (serial, [&] (VirtualUnit& unit) { value = unit.deviceValues[(size_t) ControlMap::getControlNumber (id)]; });
            return value;
        };

        const auto expected = [&processor] (const juce::String& id, float real)
        {
            return ControlMap::toDeviceValue (id, real, processor.parameters);
        };

        std::thread audioThread ([&processor]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);

            auto* gain = processor.parameters.getParameter ("gain_lo_left");
            gain->setValueNotifyingHost (gain->convertTo0to1 (4.0f));
            processor.processBlock (buffer, midi);

            auto* flushed = processor.parameters.getParameter ("gain_hi_left");
            flushed->setValueNotifyingHost (flushed->convertTo0to1 (-6.0f));
        });
        audioThread.join();

        EXPECT_TRUE (MessagePump::until ([&] { return unitValue ("gain_lo_left") == expected ("gain_lo_left", 4.0f)
                                                      && unitValue ("gain_hi_left") == expected ("gain_hi_left", -6.0f); }, 5000))
            << "low gain " << unitValue ("gain_lo_left") << ", high gain " << unitValue ("gain_hi_left");

        processor.releaseResources();
    }

    MessagePump::flush();
    bus.reset();
}
