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
