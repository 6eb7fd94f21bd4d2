// Sequences a user can play with a unit that keeps its own settings: each must
// end with the screen (the parameters) and the unit holding the same values.
#include "AgreementFixture.h"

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
