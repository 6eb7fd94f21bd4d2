// The processor with its real control thread, notifier and device watcher, the
// watcher ticking twenty times as often as on its own, and a virtual unit that is
// unplugged and plugged back at random moments while its front panel is
// turned and the program sends changes of its own. Afterwards the link must
// still be connected and working both ways, with the program and the unit
// agreeing.
//
// The unit often goes back in before the watcher has seen it gone, so the
// link must notice a handle that stopped working by itself.
//
// TQ9_REPLUG_CYCLES and TQ9_REPLUG_SEED change the number of cycles (default
// 20) and the seed (default 1); scripts/replug-stress runs 1000 cycles.
#include "AudioPluginAudioProcessor.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{
    constexpr const char* serial = "TQ9R0001";
    const juce::String deviceName = juce::String ("Vostrel_TQ9 ") + serial;

    using Clock = std::chrono::steady_clock;

    int fromEnvironment (const char* name, int fallback)
    {
        const auto* text = std::getenv (name);
        return text != nullptr && *text != 0 ? juce::String (text).getIntValue() : fallback;
    }

    /** A device value the control can really take: switches are off or fully on. */
    int randomDeviceValue (int control, std::mt19937& random)
    {
        if (ControlMap::isSwitch (control))
            return random() % 2 == 0 ? 0 : ControlMap::maxDeviceValue;

        return (int) (random() % (ControlMap::maxDeviceValue + 1));
    }

    class ReplugStress
    {
    public:
        explicit ReplugStress (unsigned int seed)
            : random (seed), panelRandom (seed + 1)
        {
            bus.reset();
            bus.addUnit (serial, HidDevice::defaultVendorId);
            processor = std::make_unique<AudioPluginAudioProcessor>();

            // What choosing the unit in the device box does.
            link().refreshDeviceList();
            processor->deviceWatcher.chooseUnit (deviceName);
        }

        ~ReplugStress()
        {
            stopPanel();
            processor = nullptr;
            MessagePump::flush();
        }

        HidControlThread& link() { return processor->controlThread; }

        //==============================================================================
        /** Front-panel turns and now and then a mode press, 0 to 6 ms apart, on a thread of their own. */
        void startPanel()
        {
            panel = std::thread ([this]
            {
                while (! panelStopping)
                {
                    std::this_thread::sleep_for (std::chrono::microseconds (panelRandom() % 6000));
                    const auto control = (int) (panelRandom() % ControlMap::numChannelControls);
                    const auto value = randomDeviceValue (control, panelRandom);
                    const auto press = panelRandom() % 200 == 0;
                    const auto mode = (int) (panelRandom() % 3);

                    bus.withUnit (serial, [=] (VirtualUnit& unit)
                    {
                        if (press)
                            unit.pressModeButton (mode);
                        else
                            unit.turnControl (control, value);
                    });

                    ++panelTurns;
                }
            });
        }

        void stopPanel()
        {
            panelStopping = true;

            if (panel.joinable())
                panel.join();
        }

        //==============================================================================
        /** Runs the message thread for ms milliseconds: posted changes, on-screen
            changes, queued sends and the watcher's ticks.
        */
        void runTraffic (int ms)
        {
            const auto end = Clock::now() + std::chrono::milliseconds (ms);

            while (Clock::now() < end)
            {
                MessagePump::step();
                // About a change on screen every 20 ms, a channel's queued
                // 22 ms send (as after a preset load) every few seconds and a
                // mode change every second or two.
                const auto roll = random() % 2000;

                if (roll < 100)
                {
                    const auto id = randomChannelId();
                    setOnScreen (id, randomDeviceValue (ControlMap::getControlNumber (id), random));
                }
                else if (roll == 100)
                {
                    queueChannelSend();
                }
                else if (roll == 101)
                {
                    setMode ((int) (random() % 3));
                }
                tickWatcherWhenDue();
            }
        }

        /** The watcher's tick. Faster ticks would pile up full sends that a
            slower link could never work off. */
        void tickWatcherWhenDue()
        {
            if (Clock::now() < nextTick)
                return;

            processor->deviceWatcher.refresh();
            nextTick = Clock::now() + std::chrono::milliseconds (watcherTickMs);
        }

        /** Ticks the watcher until the link is open on the unit and has nothing
            left to do, so that no disconnect for an earlier removal is pending.
        */
        bool runUntilSettled (int timeoutMs)
        {
            const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);

            while (Clock::now() < end)
            {
                tickWatcherWhenDue();

                if (link().isConnected() && link().getDeviceName() == deviceName && link().getQueuedCommands().empty())
                    return true;

                MessagePump::step();
            }

            return false;
        }

        /** Runs the message thread until everything posted is applied and everything queued is sent. */
        bool runUntilIdle (int timeoutMs)
        {
            const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);

            for (;;)
            {
                while (! link().getQueuedCommands().empty())
                {
                    if (Clock::now() > end)
                        return false;

                    MessagePump::step();
                }

                // Changes still posted may queue more.
                MessagePump::flush();

                if (link().getQueuedCommands().empty())
                    return true;
            }
        }

        //==============================================================================
        void setOnScreen (const juce::String& id, int deviceValue)
        {
            auto* parameter = processor->parameters.getParameter (id);
            const auto& range = parameter->getNormalisableRange();
            const auto real = ControlMap::fromDeviceValue (ControlMap::getControlNumber (id), deviceValue, range.start, range.end);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (real));
        }

        /** One channel's 17 values, 22 ms apart, as the channel panel sends a loaded preset. */
        void queueChannelSend()
        {
            const auto side = ParameterSet::sides[random() % 2];

            for (auto& control : ParameterSet::channelControls())
            {
                const auto id = ParameterSet::channelId (control.prefix, side);
                link().sendParameter (id, currentRealValue (id), HidControlThread::bulkSendDelayMs);
            }
        }

        void setMode (int mode)
        {
            auto* parameter = processor->parameters.getParameter (ParameterSet::modeId);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) mode));
        }

        float currentRealValue (const juce::String& id)
        {
            return processor->parameters.getRawParameterValue (id)->load();
        }

        /** The program's value of a control, as the unit would hold it. */
        int programDeviceValue (int control)
        {
            const auto& id = ControlMap::controlIdList()[control];
            return ControlMap::toDeviceValue (id, currentRealValue (id), processor->parameters);
        }

        std::vector<std::string> disagreements()
        {
            std::vector<std::string> result;

            bus.withUnit (serial, [&] (VirtualUnit& unit)
            {
                for (int control = 0; control < ControlMap::numChannelControls; ++control)
                    if (unit.deviceValues[(size_t) control] != programDeviceValue (control))
                        result.push_back (ControlMap::controlIdList()[control].toStdString() + ": unit "
                                          + std::to_string (unit.deviceValues[(size_t) control]) + ", program "
                                          + std::to_string (programDeviceValue (control)));

                if (unit.mode != juce::roundToInt (currentRealValue (ParameterSet::modeId)))
                    result.push_back ("mode: unit " + std::to_string (unit.mode));
            });

            return result;
        }

        int countWritten (std::uint8_t control, std::uint8_t value) const
        {
            int count = 0;

            for (auto& report : bus.getRecord (serial))
                if (report.bytes.size() >= 3 && report.bytes[1] == control && report.bytes[2] == value)
                    ++count;

            return count;
        }

        static constexpr int watcherTickMs = 50;

        VirtualHidBus& bus = VirtualHidBus::instance();
        std::mt19937 random;
        std::atomic<int> panelTurns { 0 };

    private:
        juce::String randomChannelId()
        {
            return ControlMap::controlIdList()[(int) (random() % ControlMap::numChannelControls)];
        }

        std::mt19937 panelRandom;
        Clock::time_point nextTick = Clock::now();
        std::unique_ptr<AudioPluginAudioProcessor> processor;
        std::thread panel;
        std::atomic<bool> panelStopping { false };
    };
}

TEST (ReplugStress, linkSurvivesRandomReplugsDuringTrafficAndEndsInAgreement)
{
    const auto cycles = std::max (1, fromEnvironment ("TQ9_REPLUG_CYCLES", 20));
    const auto seed = (unsigned int) fromEnvironment ("TQ9_REPLUG_SEED", 1);
    const auto start = Clock::now();
    int waitedReconnections = 0;

    {
        ReplugStress rig (seed);
        ASSERT_TRUE (rig.runUntilSettled (5000)) << "the first connection failed";
        rig.startPanel();

        for (int cycle = 0; cycle < cycles; ++cycle)
        {
            rig.runTraffic ((int) (rig.random() % 60));
            rig.bus.unplug (serial);
            rig.runTraffic ((int) (rig.random() % 60));
            rig.bus.plug (serial);

            // Most replugs are left to the watcher; every tenth waits for the reconnection.
            if (cycle % 10 == 9)
            {
                ASSERT_TRUE (rig.runUntilSettled (20000)) << "no reconnection in cycle " << cycle;
                ++waitedReconnections;
            }
        }

        rig.stopPanel();

        // Settle: connected, everything posted applied, everything queued sent.
        ASSERT_TRUE (rig.runUntilSettled (20000)) << "no reconnection after the last cycle";
        ASSERT_TRUE (rig.runUntilIdle (20000)) << "the queue never emptied: the link is stuck";

        // What reconnecting through the device box does, in Dual Mono so that
        // every control counts, straight after the traffic.
        rig.setMode ((int) ParameterSet::Mode::dualMono);
        rig.link().sendAllParameters();
        ASSERT_TRUE (rig.runUntilIdle (20000)) << "the full send never finished";

        const auto disagreements = rig.disagreements();
        EXPECT_TRUE (disagreements.empty()) << disagreements.size() << " differences, the first: " << disagreements.front();

        // Still working both ways: a front-panel turn reaches the parameter...
        const auto control = ControlMap::getControlNumber ("gain_mid_right");
        const auto panelValue = rig.programDeviceValue (control) == 10 ? 30 : 10;
        rig.bus.withUnit (serial, [=] (VirtualUnit& unit) { unit.turnControl (control, panelValue); });
        const auto end = Clock::now() + std::chrono::seconds (5);

        while (rig.programDeviceValue (control) != panelValue && Clock::now() < end)
            MessagePump::step();

        EXPECT_EQ (rig.programDeviceValue (control), panelValue);

        // ...and an on-screen change reaches the unit.
        const auto screenControl = ControlMap::getControlNumber ("gain_output_left");
        const auto screenValue = rig.programDeviceValue (screenControl) == 4 ? 36 : 4;
        rig.setOnScreen ("gain_output_left", screenValue);
        ASSERT_TRUE (rig.runUntilIdle (5000));
        const auto afterChanges = rig.disagreements();
        EXPECT_TRUE (afterChanges.empty()) << afterChanges.size() << " differences, the first: " << afterChanges.front();

        const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
        std::printf ("replug stress: seed %u, %d cycles in %.1f s (%.1f ms a cycle), %d waited reconnections, "
                     "%d connections made, %d front-panel changes, %zu reports written\n",
                     seed, cycles, seconds, seconds * 1000.0 / cycles, waitedReconnections,
                     rig.countWritten (0xff, 0xee), rig.panelTurns.load(), rig.bus.getRecord (serial).size());
    }

    EXPECT_EQ (VirtualHidBus::instance().getNumOpenHandles(), 0);
    VirtualHidBus::instance().reset();
}
