// Sequences a user can play with a unit that keeps its own settings: each must
// end with the screen (the parameters) and the unit holding the same values.
#include "AudioPluginAudioProcessor.h"
#include "StateReplacement.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"

#include <gtest/gtest.h>

namespace
{
    using Mode = ParameterSet::Mode;

    constexpr const char* serial = "TQ9G0001";
    const juce::String unitName = juce::String ("Vostrel_TQ9 ") + serial;

    // The unit's own settings before the program meets it: every control off
    // its default, the right channel unlike the left.
    void giveUnitItsOwnSettings (VirtualUnit& unit, Mode mode)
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
}

//==============================================================================
TEST_F (AgreementTest, restoringTheUnitsSettingsBringsBackEveryValueAndTheMode)
{
    for (auto unitMode : { Mode::dualMono, Mode::midSide, Mode::stereo })
    {
        SCOPED_TRACE ((int) unitMode);
        SetUp();
        std::array<std::uint8_t, VirtualUnit::numChannelControls> ownSettings {};
        onUnit ([&] (VirtualUnit& unit) { giveUnitItsOwnSettings (unit, unitMode); ownSettings = unit.deviceValues; });

        // Choosing the unit sends the program's values; the settings it had are
        // kept from the connection and come back on request.
        chooseUnit();
        settle();
        expectAgreement();

        link().queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} });
        settle();

        expectScreenShows (ownSettings, unitMode);
        expectAgreement();
        TearDown();
    }
}

TEST_F (AgreementTest, aSavedStateInAnotherModeRestoresBothChannelsExactly)
{
    for (auto savedMode : { Mode::dualMono, Mode::midSide })
    {
        SCOPED_TRACE ((int) savedMode);
        SetUp();

        // The saved state: the right channel unlike the left.
        onScreen (ParameterSet::modeId, (float) savedMode);
        MessagePump::flush();
        onScreen ("gain_lo_right", -4.5f);
        onScreen ("hi_right", 20000.0f);
        onScreen ("ins_button_right", 1.0f);
        onScreen ("gain_lo_left", 3.0f);
        settle();
        std::map<juce::String, float> saved;
        for (auto& id : ParameterSet::allIds())
            saved[id] = real (id);

        juce::MemoryBlock data;
        processor->getStateInformation (data);

        // A new session in Stereo, connected to the unit.
        TearDown();
        SetUp();
        chooseUnit();
        settle();

        processor->setStateInformation (data.getData(), (int) data.getSize());
        settle();

        for (auto& [id, value] : saved)
            EXPECT_EQ (real (id), value) << id;

        expectAgreement();
        TearDown();
    }
}

TEST_F (AgreementTest, aModeButtonOnTheUnitThatChangesNothingSwallowsNoLaterClick)
{
    chooseUnit();
    settle();
    onScreen (ParameterSet::modeId, (float) Mode::dualMono);
    settle();
    onScreen (ParameterSet::modeId, (float) Mode::stereo);
    settle();
    expectAgreement();

    // Stereo pressed on the unit while in Stereo, then Dual Mono and Stereo on screen.
    onUnit ([] (VirtualUnit& unit) { unit.pressModeButton ((int) Mode::stereo); });
    readReports();
    settle();
    onScreen (ParameterSet::modeId, (float) Mode::dualMono);
    settle();
    onScreen (ParameterSet::modeId, (float) Mode::stereo);
    settle();

    EXPECT_EQ (unitNow().mode, (int) Mode::stereo);
    expectAgreement();
}

TEST_F (AgreementTest, aChangeOnTheUnitWhileConnectingWins)
{
    // Whether the unit's change reaches the parameter before or after the send
    // of everything behind the connect has begun.
    for (auto deliverBeforeSendAll : { true, false })
    {
        SCOPED_TRACE (deliverBeforeSendAll);
        SetUp();

        chooseUnit();
        // The unit reports its change while the program waits for its answers.
        onUnit ([] (VirtualUnit& unit) { unit.turnControl (3, 25); unit.pressModeButton ((int) Mode::midSide); });
        link().processNextCommand();

        if (deliverBeforeSendAll)
            MessagePump::flush();

        settle();

        EXPECT_EQ (real ("gain_lo_left"), 2.5f);
        EXPECT_EQ ((int) real (ParameterSet::modeId), (int) Mode::midSide);
        EXPECT_EQ (unitNow().deviceValues[3], 25);
        expectAgreement();
        TearDown();
    }
}

TEST_F (AgreementTest, aRightChannelChangeOvertakenByStereoLeavesNothingPending)
{
    onScreen (ParameterSet::modeId, (float) Mode::dualMono);
    chooseUnit();
    settle();
    expectAgreement();

    // The unit's right gain moves; before that reaches the screen, the screen
    // switches to Stereo, so the change is applied but never echoed.
    onUnit ([] (VirtualUnit& unit) { unit.turnControl (20, 25); });
    readReports();
    onScreen (ParameterSet::modeId, (float) Mode::stereo);
    settle();

    // Back in Dual Mono, the right channel starts from the left on both sides.
    onScreen (ParameterSet::modeId, (float) Mode::dualMono);
    settle();
    expectAgreement();

    // The same move on the unit again must reach the screen.
    onUnit ([] (VirtualUnit& unit) { unit.turnControl (20, 25); });
    readReports();
    settle();
    EXPECT_EQ (real ("gain_lo_right"), 2.5f);
    expectAgreement();
}

// A turn on the unit's panel after a batch's first write is the newest change:
// it must end on the unit and the screen alike.
TEST_F (AgreementTest, aPanelTurnDuringAnyBatchIsKeptOnTheUnitAndTheScreen)
{
    for (auto& batch : batches())
    {
        SCOPED_TRACE (batch.name);
        SetUp();
        onScreen (ParameterSet::modeId, (float) Mode::dualMono);
        onScreen ("gain_lo_left", 1.0f);
        onScreen ("gain_lo_right", -1.0f);
        chooseUnit();
        settle();
        expectAgreement();

        batch.start();
        link().processNextCommand();

        const auto& id = ControlMap::controlIdList()[batch.turnedControl];
        const auto turned = ControlMap::isSwitch (batch.turnedControl) ? (real (id) > 0.5f ? 0 : ControlMap::maxDeviceValue) : 25;
        onUnit ([&] (VirtualUnit& unit) { unit.turnControl (batch.turnedControl, turned); });
        settle();

        EXPECT_EQ ((int) unitNow().deviceValues[(size_t) batch.turnedControl], turned);
        EXPECT_EQ (ControlMap::toDeviceValue (id, real (id), processor->parameters), turned);
        expectAgreement();
        TearDown();
    }
}

TEST_F (AgreementTest, aModePressOnTheUnitDuringABatchTakesTheRestIntoTheNewMode)
{
    for (auto& batch : batches())
    {
        SCOPED_TRACE (batch.name);
        SetUp();
        onScreen (ParameterSet::modeId, (float) Mode::dualMono);
        onScreen ("gain_lo_right", -1.0f);
        chooseUnit();
        settle();

        batch.start();
        link().processNextCommand();
        onUnit ([] (VirtualUnit& unit) { unit.pressModeButton ((int) Mode::stereo); });
        settle();

        EXPECT_EQ ((int) real (ParameterSet::modeId), (int) Mode::stereo);
        EXPECT_EQ (unitNow().mode, (int) Mode::stereo);
        expectAgreement();
        TearDown();
    }
}

//==============================================================================
// The same with the program's own threads: the reader hands the turn over
// while the control thread pauses between the writes of a connection's send.
TEST (AgreementWithThreads, aPanelTurnRightAfterTheModeWriteOfAConnectIsKept)
{
    struct Case
    {
        int control;
        int value;
    };

    for (auto c : { Case { 3, 25 }, Case { 16, ControlMap::maxDeviceValue } })
    {
        for (int run = 0; run < 3; ++run)
        {
            SCOPED_TRACE (juce::String (c.control) + " run " + juce::String (run));
            auto& bus = VirtualHidBus::instance();
            bus.reset();
            bus.addUnit (serial, HidDevice::defaultVendorId);
            bus.withUnit (serial, [] (VirtualUnit& unit) { unit.deviceValues.fill (0); });

            auto processor = std::make_unique<AudioPluginAudioProcessor>();
            auto& link = processor->controlThread;
            link.refreshDeviceList();
            link.queueConnect (unitName);
            link.sendAllParameters();

            // The version and state requests, then the mode.
            ASSERT_TRUE (bus.waitForRecord (serial, 3, std::chrono::seconds (10)));
            bus.withUnit (serial, [c] (VirtualUnit& unit) { unit.turnControl (c.control, c.value); });

            const auto& id = ControlMap::controlIdList()[c.control];
            const auto screen = [&] { return ControlMap::toDeviceValue (id, processor->parameters.getRawParameterValue (id)->load(), processor->parameters); };

            EXPECT_TRUE (MessagePump::until ([&] { return link.getQueuedCommands().empty() && screen() == c.value; }, 10000));
            MessagePump::runFor (100);
            EXPECT_TRUE (MessagePump::until ([&] { return link.getQueuedCommands().empty(); }, 10000));

            int onUnit = -1;
            bus.withUnit (serial, [&] (VirtualUnit& unit) { onUnit = unit.deviceValues[(size_t) c.control]; });
            EXPECT_EQ (onUnit, c.value);
            EXPECT_EQ (screen(), c.value);

            processor = nullptr;
            MessagePump::flush();
            bus.reset();
        }
    }
}
