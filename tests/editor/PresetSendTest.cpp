/*
 * Drives a value from the parameters to the device against a virtual bus: it is set on the left,
 * saved as a preset, loaded into the right and sent by the panel over the processor's link. The
 * bus records the bytes and time of each write, and the checks read that record. The link must be
 * connected with its queue empty before the send, or earlier traffic could mix with the channel's
 * writes.
 */
#include "AudioPluginAudioProcessor.h"
#include "ChannelPanel.h"
#include "ControlMap.h"
#include "PresetManager.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

#include <set>

// A preset saved on the left, loaded into the right, then sent as the
// channel panel sends it: the unit receives the right channel's 17 values,
// each write at least 22 ms after the one before.
TEST (PresetSend, aLoadedChannelReachesTheUnitTwentyTwoMillisecondsApart)
{
    constexpr const char* serial = "TQ9P0001";
    auto& bus = VirtualHidBus::instance();
    bus.reset();
    bus.addUnit (serial, HidDevice::defaultVendorId);

    const juce::TemporaryFile presets, logs;
    ASSERT_TRUE (presets.getFile().createDirectory());
    ASSERT_TRUE (logs.getFile().createDirectory());

    {
        AudioPluginAudioProcessor processor;
        auto& link = processor.controlThread;

        // Dual Mono, so that the right channel is the unit's own.
        auto* mode = processor.parameters.getParameter (ParameterSet::modeId);
        mode->setValueNotifyingHost (mode->convertTo0to1 ((float) ParameterSet::Mode::dualMono));

        link.refreshDeviceList();
        link.queueConnect (juce::String ("Vostrel_TQ9 ") + serial);

        // Messages are pumped between polls, and the 5000 step limit makes a link that never
        // connects fail the assertion below instead of hanging the test.
        for (int i = 0; i < 5000 && ! (link.isConnected() && link.getQueuedCommands().empty()); ++i)
            MessagePump::step();

        ASSERT_TRUE (link.isConnected());

        auto* gain = processor.parameters.getParameter ("gain_mid_left");
        gain->setValueNotifyingHost (gain->convertTo0to1 (6.5f));

        PresetManager manager (processor.parameters, presets.getFile(), logs.getFile());
        manager.savePreset ("Bright", "left");

        juce::Component parent;
        ChannelPanel panel (processor.parameters, "right", presets.getFile(), logs.getFile());
        ArtworkCache artwork;
        panel.setUp (nullptr, nullptr, parent, &link, artwork);

        // Sending is off only during the load, so that the writes counted below come from
        // sendChannel and not from the parameter changes.
        link.sendingEnabled = false;
        manager.loadPreset ("Bright", "right");
        link.sendingEnabled = true;
        EXPECT_EQ (processor.parameters.getRawParameterValue ("gain_mid_right")->load(), 6.5f);

        bus.clearRecord (serial);
        panel.sendChannel();
        // The notifier's periodic writes may fall in between; only the channel's count.
        auto channelWrites = [&]
        {
            auto r = bus.getRecord (serial);
            // The size is tested first, so bytes[1], the control number, is read only from
            // three-byte writes.
            r.erase (std::remove_if (r.begin(), r.end(),
                                     [] (auto& w) { return w.bytes.size() != 3 || w.bytes[1] >= ControlMap::numChannelControls; }),
                     r.end());
            return r;
        };

        auto record = channelWrites();

        // Seventeen writes have 16 gaps of at least 22 ms, 352 ms in all; the loop allows about 10
        // s.
        for (int i = 0; i < 1000 && record.size() < 17; ++i)
        {
            juce::Thread::sleep (10);
            record = channelWrites();
        }

        ASSERT_GE (record.size(), 17u);
        std::set<int> controls;

        for (size_t i = 0; i < 17; ++i)
        {
            controls.insert (record[i].bytes[1]);

            if (i > 0)
            {
                EXPECT_GE (record[i].time - record[i - 1].time, std::chrono::milliseconds (22)) << i;
            }
        }

        // The right channel's controls, each once.
        EXPECT_EQ (controls.size(), 17u);
        // The set is sorted, so its two ends bound all 17 distinct numbers to the upper half of
        // the channel controls.
        EXPECT_EQ (*controls.begin(), ControlMap::numChannelControls / 2);
        EXPECT_EQ (*controls.rbegin(), ControlMap::numChannelControls - 1);

        const auto gainWrite = std::find_if (record.begin(), record.begin() + 17, [] (auto& r)
                                             { return r.bytes[1] == ControlMap::getControlNumber ("gain_mid_right"); });
        ASSERT_NE (gainWrite, record.begin() + 17);
        EXPECT_EQ (gainWrite->bytes[2], ControlMap::toDeviceValue ("gain_mid_right", 6.5f, processor.parameters));
    }

    // The processor and panel went with the block above, so nothing of theirs still uses the
    // shared bus here.
    bus.reset();
}
