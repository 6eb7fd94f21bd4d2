#pragma once

// A processor whose stepped link works a virtual unit that keeps its own
// settings, and checks that the screen (the parameters) and the unit agree.
#include "AudioPluginAudioProcessor.h"
#include "StateReplacement.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

#include <map>

using Mode = ParameterSet::Mode;

constexpr const char* serial = "TQ9G0001";
inline const juce::String unitName = juce::String ("Vostrel_TQ9 ") + serial;

// The unit's own settings before the program meets it: every control off
// its default, the right channel unlike the left.
inline void giveUnitItsOwnSettings (VirtualUnit& unit, Mode mode)
{
    for (int c = 0; c < VirtualUnit::numChannelControls; ++c)
        unit.deviceValues[(size_t) c] = ControlMap::isSwitch (c) ? (c % 2 == 0 ? 40 : 0)
                                                                 : (std::uint8_t) (5 + (c * 7) % 31);
    unit.mode = (int) mode;
}

struct Batch
{
    const char* name;
    /** A panel control the batch writes too. */
    int turnedControl;
    std::function<void()> start;
};

class AgreementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bus.reset();
        bus.addUnit (serial, HidDevice::defaultVendorId);
        HidControlThread::Options options;
        options.startThread = false;
        processor = std::make_unique<AudioPluginAudioProcessor> (options);
    }

    void TearDown() override
    {
        processor.reset();
        MessagePump::flush();
        EXPECT_EQ (bus.getNumOpenHandles(), 0);
        bus.reset();
    }

    HidControlThread& link() { return processor->controlThread; }

    /** Carries out everything queued, delivering what it posts, until both are quiet. */
    void settle()
    {
        do
        {
            while (link().processNextCommand()) {}
            MessagePump::flush();
        }
        while (! link().getQueuedCommands().empty());
    }

    /** What choosing the unit in the device box does. */
    void chooseUnit()
    {
        link().refreshDeviceList();
        link().queueConnect (unitName);
        link().sendAllParameters();
    }

    void onUnit (const std::function<void (VirtualUnit&)>& fn) { bus.withUnit (serial, fn); }

    /** Reads what the unit reported, without delivering the changes it posts. */
    void readReports()
    {
        while (! bus.waitForInputTaken (serial, std::chrono::milliseconds (0)))
            link().pollDevice (0);
    }

    /** A change on screen: a gesture on the message thread. */
    void onScreen (const juce::String& id, float real)
    {
        auto* p = processor->parameters.getParameter (id);
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (real));
        p->endChangeGesture();
    }

    float real (const juce::String& id) { return processor->parameters.getRawParameterValue (id)->load(); }

    VirtualUnit unitNow()
    {
        VirtualUnit copy { "", 0, 0 };
        onUnit ([&copy] (VirtualUnit& unit) { copy.deviceValues = unit.deviceValues; copy.mode = unit.mode; });
        return copy;
    }

    /** The mode and every control the unit listens to in that mode agree. */
    void expectAgreement()
    {
        const auto unit = unitNow();
        const auto mode = (int) real (ParameterSet::modeId);
        EXPECT_EQ (unit.mode, mode) << "mode";
        const auto controls = mode == (int) Mode::stereo ? ControlMap::numChannelControls / 2 : ControlMap::numChannelControls;

        for (int c = 0; c < controls; ++c)
        {
            const auto& id = ControlMap::controlIdList()[c];
            EXPECT_EQ ((int) unit.deviceValues[(size_t) c], ControlMap::toDeviceValue (id, real (id), processor->parameters)) << id;
        }
    }

    void expectScreenShows (const std::array<std::uint8_t, VirtualUnit::numChannelControls>& deviceValues, Mode mode)
    {
        EXPECT_EQ ((int) real (ParameterSet::modeId), (int) mode);

        for (int c = 0; c < ControlMap::numChannelControls; ++c)
        {
            const auto& id = ControlMap::controlIdList()[c];
            EXPECT_EQ (ControlMap::toDeviceValue (id, real (id), processor->parameters), deviceValues[(size_t) c]) << id;
        }
    }

    /** What a channel's preset load does: the new values go in as one state
        while this thread's changes are held, then the channel is sent paced.
    */
    void loadLeftPreset (const std::map<juce::String, float>& values)
    {
        auto& tree = processor->parameters;
        auto state = tree.copyState();

        for (auto& [id, value] : values)
            state.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);

        link().holdSendingOnThisThread();
        StateReplacement::replace (tree, state);
        link().resumeSending();

        for (int c = 0; c < ParameterSet::numChannelControls; ++c)
        {
            const auto& id = ControlMap::controlIdList()[c];
            link().sendParameter (id, real (id), HidControlThread::bulkSendDelayMs);
        }
    }

    void loadStateWith (const std::map<juce::String, float>& values)
    {
        juce::MemoryBlock data;
        processor->getStateInformation (data);
        auto state = juce::ValueTree::fromXml (*AudioPluginAudioProcessor::readStateXml (data.getData(), (int) data.getSize()));

        for (auto& [id, value] : values)
            state.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);

        data.reset();
        juce::AudioProcessor::copyXmlToBinary (*state.createXml(), data);
        processor->setStateInformation (data.getData(), (int) data.getSize());
    }

    /** Every kind of paced batch the program sends. */
    std::vector<Batch> batches()
    {
        return {
            { "a send of everything", 3, [this] { link().sendAllParameters(); } },
            { "a send of everything, a switch turned", 16, [this] { link().sendAllParameters(); } },
            { "a preset load", 3, [this] { loadLeftPreset ({ { "gain_lo_left", -3.0f }, { "hi_cut_switch_left", 1.0f } }); } },
            { "a state load", 3, [this] { loadStateWith ({ { "lo_left", 200.0f }, { "gain_lo_left", -6.0f } }); } },
            { "a mode press on screen and its copy", 20, [this]
              {
                  onScreen (ParameterSet::modeId, (float) Mode::midSide);
                  MessagePump::flush();
              } },
        };
    }

    VirtualHidBus& bus = VirtualHidBus::instance();
    std::unique_ptr<AudioPluginAudioProcessor> processor;
};
