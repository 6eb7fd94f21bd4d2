// Two instances of the program (two plug-ins in one DAW) choose the same unit:
// it stays with the first, the second says why it has none and writes nothing,
// and takes the unit over once the first has let it go.
#include "AudioPluginAudioProcessor.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

namespace
{
    constexpr const char* serial = "TQ9G0002";
    const juce::String unitName = juce::String ("Vostrel_TQ9 ") + serial;

    std::unique_ptr<AudioPluginAudioProcessor> makeInstance()
    {
        HidControlThread::Options options;
        options.startThread = false;
        return std::make_unique<AudioPluginAudioProcessor> (options);
    }

    /** Carries out everything the instance's link has queued, delivering what it posts. */
    void settle (AudioPluginAudioProcessor& instance)
    {
        do
        {
            while (instance.controlThread.processNextCommand()) {}
            MessagePump::flush();
        }
        while (! instance.controlThread.getQueuedCommands().empty());
    }

    /** What choosing the unit in the device box does, and what the device
        watcher does while the chosen unit is present but not connected. */
    void chooseUnit (AudioPluginAudioProcessor& instance)
    {
        instance.controlThread.refreshDeviceList();
        instance.controlThread.queueConnect (unitName);
        instance.controlThread.sendAllParameters();
        settle (instance);
    }

    void setOnScreen (AudioPluginAudioProcessor& instance, const juce::String& id, float real)
    {
        auto* p = instance.parameters.getParameter (id);
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (real));
        p->endChangeGesture();
        settle (instance);
    }

    class SeveralInstancesTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            bus.reset();
            bus.addUnit (serial, HidDevice::defaultVendorId);
        }

        void TearDown() override
        {
            first.reset();
            second.reset();
            MessagePump::flush();
            EXPECT_EQ (bus.getNumOpenHandles(), 0);
            bus.reset();
        }

        std::size_t unitWrites()
        {
            std::size_t count = 0;
            bus.withUnit (serial, [&count] (VirtualUnit& unit) { count = unit.record.size(); });
            return count;
        }

        int unitValue (int control)
        {
            int value = -1;
            bus.withUnit (serial, [&] (VirtualUnit& unit) { value = unit.deviceValues[(size_t) control]; });
            return value;
        }

        VirtualHidBus& bus = VirtualHidBus::instance();
        std::unique_ptr<AudioPluginAudioProcessor> first = makeInstance();
        std::unique_ptr<AudioPluginAudioProcessor> second = makeInstance();
    };
}

TEST_F (SeveralInstancesTest, theUnitStaysWithTheFirstAndTheSecondSaysItIsInUse)
{
    chooseUnit (*first);
    ASSERT_TRUE (first->controlThread.isConnected());

    bus.clearRecord (serial);
    chooseUnit (*second);
    setOnScreen (*second, "gain_lo_left", 5.0f);

    EXPECT_FALSE (second->controlThread.isConnected());
    EXPECT_EQ (second->controlThread.getConnectionProblem(),
               "Cannot open " + unitName + ": " + HidDevice::inUseText);
    EXPECT_EQ (unitWrites(), 0u) << "the second instance wrote to the unit";
    EXPECT_EQ (bus.getNumOpenHandles(), 1);

    // The first still has the unit to itself.
    setOnScreen (*first, "gain_lo_left", -2.5f);
    EXPECT_EQ (unitValue (3), ControlMap::toDeviceValue ("gain_lo_left", -2.5f, first->parameters));
}

TEST_F (SeveralInstancesTest, theSecondTakesTheUnitOverOnceTheFirstHasGone)
{
    chooseUnit (*first);
    chooseUnit (*second);
    setOnScreen (*second, "gain_lo_left", 5.0f);
    ASSERT_FALSE (second->controlThread.isConnected());

    first.reset();
    MessagePump::flush();

    // The device watcher's next look at the chosen unit.
    chooseUnit (*second);

    EXPECT_TRUE (second->controlThread.isConnected());
    EXPECT_TRUE (second->controlThread.getConnectionProblem().isEmpty());
    EXPECT_EQ (unitValue (3), ControlMap::toDeviceValue ("gain_lo_left", 5.0f, second->parameters));
}
