// The processor follows its unit by itself, as a plug-in in a DAW must while its
// window is closed: no editor exists in these tests, and the link runs on its
// real threads.
#include "AudioPluginAudioProcessor.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

namespace
{
    constexpr const char* serial = "TQ9W0001";
    const juce::String unitName = juce::String ("Vostrel_TQ9 ") + serial;

    class ProcessorWatcherTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            bus.reset();
            bus.addUnit (serial, HidDevice::defaultVendorId);
        }

        void TearDown() override
        {
            processor.reset();
            MessagePump::flush();
            EXPECT_EQ (bus.getNumOpenHandles(), 0);
            bus.reset();
        }

        /** A processor that loads a session choosing the unit, with Auto Connect on. */
        AudioPluginAudioProcessor& loadSession()
        {
            processor = std::make_unique<AudioPluginAudioProcessor>();
            const juce::String xml = "<Lyrasene><DEVICE device_name=\"" + unitName + "\" auto_connect=\"on\"/></Lyrasene>";
            juce::MemoryBlock data;
            AudioPluginAudioProcessor::copyXmlToBinary (*juce::parseXML (xml), data);
            processor->setStateInformation (data.getData(), (int) data.getSize());
            return *processor;
        }

        /** Waits until the link is open and has sent everything queued. */
        bool connectedAndIdle (int timeoutMs = 10000)
        {
            auto& link = processor->controlThread;
            return MessagePump::until ([&link] { return link.isConnected() && link.getQueuedCommands().empty(); }, timeoutMs);
        }

        int unitValue (const juce::String& id)
        {
            auto value = -1;
            bus.withUnit (serial, [&] (VirtualUnit& unit) { value = unit.deviceValues[(size_t) ControlMap::getControlNumber (id)]; });
            return value;
        }

        /** Sets a parameter as a host's automation does, and returns the device value the unit should get. */
        int automate (const juce::String& id, float real)
        {
            auto* parameter = processor->parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (real));
            return ControlMap::toDeviceValue (id, parameter->convertFrom0to1 (parameter->getValue()), processor->parameters);
        }

        VirtualHidBus& bus = VirtualHidBus::instance();
        std::unique_ptr<AudioPluginAudioProcessor> processor;
    };
}

TEST_F (ProcessorWatcherTest, automationReachesAUnitSwitchedOffAndOnAgain)
{
    auto& link = loadSession().controlThread;
    ASSERT_TRUE (connectedAndIdle());

    bus.unplug (serial);
    ASSERT_TRUE (MessagePump::until ([&link] { return ! link.isConnected(); }, 10000));

    bus.plug (serial);
    ASSERT_TRUE (connectedAndIdle()) << "the unit was not opened again";

    struct Case { const char* id; float real; };

    for (auto c : { Case { "gain_input_left", 4.5f }, Case { "gain_hi_left", -3.0f } })
    {
        const auto expected = automate (c.id, c.real);
        EXPECT_TRUE (MessagePump::until ([&] { return unitValue (c.id) == expected; })) << c.id << ": " << unitValue (c.id);
    }
}

// A session loaded while its unit is switched off connects the unit once it appears.
TEST_F (ProcessorWatcherTest, aSessionsUnitAbsentAtLoadConnectsWhenItAppears)
{
    bus.unplug (serial);
    auto& link = loadSession().controlThread;
    MessagePump::runFor (100);
    EXPECT_FALSE (link.isConnected());

    // Nothing announces a virtual unit never seen before; the system announces
    // a real one, and the watcher looks just as here.
    bus.plug (serial);
    processor->deviceWatcher.refresh();
    ASSERT_TRUE (connectedAndIdle());
    EXPECT_EQ (link.getDeviceName(), unitName);

    const auto expected = automate ("gain_input_left", -6.0f);
    EXPECT_TRUE (MessagePump::until ([&] { return unitValue ("gain_input_left") == expected; }));
}
