#include "AudioPluginAudioProcessor.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

namespace
{
    constexpr const char* serial = "TQ9W0001";

    HidControlThread::Options stepped()
    {
        HidControlThread::Options options;
        options.startThread = false;
        return options;
    }

    // A processor whose link the test steps itself, so the queue can be read
    // before anything is carried out.
    class ProcessorLinkTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            VirtualHidBus::instance().reset();
            VirtualHidBus::instance().addUnit (serial, HidDevice::defaultVendorId);
        }

        void TearDown() override
        {
            processor.reset();
            MessagePump::flush();
            EXPECT_EQ (VirtualHidBus::instance().getNumOpenHandles(), 0);
            VirtualHidBus::instance().reset();
        }

        AudioPluginAudioProcessor& make (HidControlThread::Options options = stepped())
        {
            processor = std::make_unique<AudioPluginAudioProcessor> (std::move (options));
            return *processor;
        }

        void set (const juce::String& id, float real)
        {
            auto* p = processor->parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (real));
        }

        std::vector<ControlCommand> queued() { return processor->controlThread.getQueuedCommands(); }

        /** Carries out (and, with no unit open, drops) everything queued. */
        void drain()
        {
            while (processor->controlThread.processNextCommand()) {}
        }

        static std::vector<int> controlsOf (const std::vector<ControlCommand>& commands)
        {
            std::vector<int> result;
            for (auto& c : commands)
                result.push_back (c.control);
            return result;
        }

        std::unique_ptr<AudioPluginAudioProcessor> processor;
    };
}

TEST_F (ProcessorLinkTest, inStereoOnlyTheLeftChannelIsSent)
{
    make();
    set ("gain_lo_right", 4.0f);
    EXPECT_TRUE (queued().empty());

    set ("gain_lo_left", 4.0f);
    ASSERT_EQ (queued().size(), 1u);
    EXPECT_EQ (queued()[0].kind, CommandKind::setControl);
    EXPECT_EQ (queued()[0].control, ControlMap::getControlNumber ("gain_lo_left"));
}

TEST_F (ProcessorLinkTest, inDualMonoAndMidSideTheRightChannelIsSent)
{
    for (auto mode : { ParameterSet::Mode::dualMono, ParameterSet::Mode::midSide })
    {
        make();
        set (ParameterSet::modeId, (float) mode);
        MessagePump::flush();
        drain();

        set ("gain_lo_right", -3.0f);
        ASSERT_EQ (queued().size(), 1u);
        EXPECT_EQ (queued()[0].control, ControlMap::getControlNumber ("gain_lo_right"));
    }
}

TEST_F (ProcessorLinkTest, aModeChangeOutOfStereoIsSentAtOnceThenTheWholeCopiedRightChannel)
{
    make();
    set (ParameterSet::modeId, (float) ParameterSet::Mode::midSide);
    set (ParameterSet::modeId, (float) ParameterSet::Mode::stereo);
    MessagePump::flush();
    drain();

    set ("gain_lo_left", 5.0f);
    set ("lo_left", 206.0f);
    set ("ins_button_left", 1.0f);
    drain();

    set (ParameterSet::modeId, (float) ParameterSet::Mode::dualMono);
    EXPECT_EQ (controlsOf (queued()), std::vector<int> { ControlMap::dualMonoButton });

    // What the unit's right channel held in Stereo is not known, so all of it
    // goes, changed by the copy or not, in control order.
    MessagePump::flush();
    std::vector<int> expected { ControlMap::dualMonoButton };
    for (int c = ControlMap::numChannelControls / 2; c < ControlMap::numChannelControls; ++c)
        expected.push_back (c);
    EXPECT_EQ (controlsOf (queued()), expected);

    for (auto& prefix : { "gain_lo", "lo", "ins_button" })
        EXPECT_EQ (processor->parameters.getParameter (ParameterSet::channelId (prefix, ParameterSet::Side::right))->getValue(),
                   processor->parameters.getParameter (ParameterSet::channelId (prefix, ParameterSet::Side::left))->getValue())
            << prefix;
}

TEST_F (ProcessorLinkTest, aChangeToStereoCopiesWithoutSending)
{
    make();
    set (ParameterSet::modeId, (float) ParameterSet::Mode::midSide);
    MessagePump::flush();
    set ("gain_hi_left", -7.5f);
    set ("hi_cut_left", 16000.0f);
    drain();

    set (ParameterSet::modeId, (float) ParameterSet::Mode::stereo);
    MessagePump::flush();

    EXPECT_EQ (controlsOf (queued()), std::vector<int> { ControlMap::stereoButton });
    EXPECT_EQ (processor->parameters.getRawParameterValue ("gain_hi_right")->load(), -7.5f);
    EXPECT_EQ (processor->parameters.getRawParameterValue ("hi_cut_right")->load(), 16000.0f);
}

TEST_F (ProcessorLinkTest, theCopyOfTheLeftChannelTouchesOnlyWhatAModeChangeLeftBehindIt)
{
    auto real = [this] (const juce::String& id) { return processor->parameters.getRawParameterValue (id)->load(); };

    // A mode announced again unchanged copies nothing.
    make();
    set ("gain_lo_left", 5.0f);
    processor->parameterChanged (ParameterSet::modeId, (float) ParameterSet::Mode::stereo);
    MessagePump::flush();
    EXPECT_EQ (real ("gain_lo_right"), 0.0f);

    // The left value as it is when the copy runs; a right value automated
    // after the mode change (in the same block) stays.
    set (ParameterSet::modeId, (float) ParameterSet::Mode::dualMono);
    set ("gain_mid_left", 3.0f);
    set ("gain_hi_right", -2.0f);
    MessagePump::flush();
    EXPECT_EQ (real ("gain_lo_right"), 5.0f);
    EXPECT_EQ (real ("gain_mid_right"), 3.0f);
    EXPECT_EQ (real ("gain_hi_right"), -2.0f);

    // A state restored before the copy runs keeps its own right channel.
    juce::MemoryBlock saved;
    set ("gain_output_right", 4.0f);
    processor->getStateInformation (saved);
    set ("gain_output_right", 0.0f);
    set (ParameterSet::modeId, (float) ParameterSet::Mode::midSide);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    MessagePump::flush();
    EXPECT_EQ (real ("gain_output_right"), 4.0f);
    EXPECT_EQ ((int) real (ParameterSet::modeId), (int) ParameterSet::Mode::dualMono);
}

TEST_F (ProcessorLinkTest, loadingAStateWithAutoConnectOnReconnectsAndSendsEverything)
{
    make();
    auto& source = *processor;
    set ("gain_mid_left", 2.5f);
    source.autoConnect = true;
    juce::MemoryBlock data;
    source.getStateInformation (data);
    auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    xml->getChildByName ("DEVICE")->setAttribute ("device_name", juce::String ("Vostrel_TQ9 ") + serial);
    juce::AudioProcessor::copyXmlToBinary (*xml, data);

    make();
    processor->setStateInformation (data.getData(), (int) data.getSize());

    // The loaded values themselves are queued first, as changes, and dropped
    // while no unit is open; the reconnect follows them.
    auto commands = queued();
    const auto connect = std::find_if (commands.begin(), commands.end(),
                                       [] (auto& c) { return c.kind == CommandKind::connect; });
    ASSERT_NE (connect, commands.end());
    commands.erase (commands.begin(), connect);
    EXPECT_EQ (commands[0].text, juce::String ("Vostrel_TQ9 ") + serial);
    // Then the mode and every control, each 22 ms apart (in Stereo the right
    // channel is left out when its turn comes).
    ASSERT_EQ (commands.size(), 1u + 1u + 34u);

    for (size_t i = 1; i < commands.size(); ++i)
    {
        EXPECT_EQ (commands[i].kind, CommandKind::sendCurrentValue);
        EXPECT_EQ (commands[i].delayMs, HidControlThread::bulkSendDelayMs);
    }

    drain();
    EXPECT_TRUE (processor->controlThread.isConnected());

    // The unit heard the version and state requests, the mode and the 17 left values.
    const auto record = VirtualHidBus::instance().getRecord (serial);
    EXPECT_GE (record.size(), 2u + 1u + 17u);

    // Saved again, the state names the open unit.
    processor->getStateInformation (data);
    xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    EXPECT_EQ (xml->getChildByName ("DEVICE")->getStringAttribute ("device_name"), juce::String ("Vostrel_TQ9 ") + serial);
    EXPECT_EQ (xml->getChildByName ("DEVICE")->getStringAttribute ("auto_connect"), "on");
}

TEST_F (ProcessorLinkTest, loadingAStateWithAutoConnectOffQueuesNothing)
{
    make();
    juce::MemoryBlock data;
    processor->getStateInformation (data);
    auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    xml->getChildByName ("DEVICE")->setAttribute ("device_name", juce::String ("Vostrel_TQ9 ") + serial);
    juce::AudioProcessor::copyXmlToBinary (*xml, data);

    make();
    processor->setStateInformation (data.getData(), (int) data.getSize());
    MessagePump::flush();
    EXPECT_TRUE (queued().empty());
    EXPECT_FALSE (processor->autoConnect);
}

TEST_F (ProcessorLinkTest, destroyingTheProcessorClosesTheOpenUnitPromptly)
{
    make (HidControlThread::Options {});
    processor->controlThread.refreshDeviceList();
    processor->controlThread.queueConnect (juce::String ("Vostrel_TQ9 ") + serial);

    for (int i = 0; i < 5000 && ! processor->controlThread.isConnected(); ++i)
        juce::Thread::sleep (1);

    ASSERT_TRUE (processor->controlThread.isConnected());
    EXPECT_EQ (VirtualHidBus::instance().getNumOpenHandles(), 1);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    processor.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_EQ (VirtualHidBus::instance().getNumOpenHandles(), 0);
    // A guard against a hang, not a speed check: the notifier alone may take a second to stop.
    EXPECT_LT (elapsed, 5000.0);
}
