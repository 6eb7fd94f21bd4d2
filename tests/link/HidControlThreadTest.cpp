#include "GestureCounter.h"
#include "LinkTestFixture.h"

#include <thread>

namespace
{
    using Mode = ParameterSet::Mode;
    using namespace std::chrono_literals;

    Bytes report (std::initializer_list<int> bytes)
    {
        Bytes result;

        for (auto b : bytes)
            result.push_back ((std::uint8_t) b);

        return result;
    }

    Bytes controlChange (int control, int value)
    {
        auto result = report ({ 2, control, value });
        result.resize (VirtualUnit::reportSize, 0);
        return result;
    }

    const Bytes versionRequest = report ({ 2, 255, 238 });
    const Bytes stateRequest = report ({ 2, 255, 255 });

    class HidControlThreadTest : public LinkTest
    {
    protected:
        /** The reports the unit should see for a send of all parameters in the current mode. */
        std::vector<Bytes> expectedSendAll()
        {
            const auto mode = (int) realValue (ParameterSet::modeId);
            std::vector<Bytes> expected { report ({ 2, ControlMap::dualMonoButton + mode, 40 }) };
            const auto controls = mode == (int) Mode::stereo ? 17 : 34;

            for (int n = 0; n < controls; ++n)
            {
                const auto& id = ControlMap::controlIdList()[n];
                expected.push_back (report ({ 2, n, ControlMap::toDeviceValue (id, realValue (id), processor.parameters) }));
            }

            return expected;
        }

        void expectEveryParameterInRange()
        {
            for (auto* p : processor.getParameters())
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
                ASSERT_NE (ranged, nullptr);
                const auto real = ranged->convertFrom0to1 (ranged->getValue());
                const auto& range = ranged->getNormalisableRange();
                EXPECT_FALSE (std::isnan (real)) << ranged->getParameterID();
                EXPECT_GE (real, range.start) << ranged->getParameterID();
                EXPECT_LE (real, range.end) << ranged->getParameterID();
            }
        }
    };
}

//==============================================================================
TEST_F (HidControlThreadTest, connectionSequenceOnTheWireInEachMode)
{
    for (auto mode : { Mode::stereo, Mode::dualMono, Mode::midSide })
    {
        SCOPED_TRACE ((int) mode);
        bus.reset();
        bus.addUnit (serial, HidDevice::defaultVendorId);
        setMode (mode);
        setRealValue ("gain_lo_left", 2.5f);
        setRealValue ("lo_right", 200.0f);
        setRealValue ("hi_cut_switch_right", 1.0f);

        auto& thread = startLink();
        thread.refreshDeviceList();
        thread.queueConnect (nameOf (serial));
        thread.sendAllParameters();

        auto expected = expectedSendAll();
        expected.insert (expected.begin(), { versionRequest, stateRequest });
        ASSERT_TRUE (bus.waitForRecord (serial, expected.size(), 10s));
        ASSERT_TRUE (waitUntilIdle());

        const auto record = bus.getRecord (serial);
        ASSERT_EQ (written(), expected);

        // The bulk writes keep the unit's pace.
        for (size_t i = 3; i < record.size(); ++i)
            EXPECT_GE (record[i].time - record[i - 1].time, 22ms) << i;

        EXPECT_TRUE (thread.isConnected());
        EXPECT_EQ (thread.getDeviceName(), nameOf (serial));
        EXPECT_EQ (thread.getFirmwareVersion().toString(), "0.3.1");
        link.reset();
        EXPECT_EQ (bus.getNumOpenHandles(), 0);
    }
}

TEST_F (HidControlThreadTest, whatGetsQueuedForParameters)
{
    auto& thread = steppedLink();

    // A send of everything reads the values when it writes them, and only
    // then knows whether the mode leaves out the right channel (see the wire
    // in connectionSequenceOnTheWireInEachMode): the mode, then every control.
    setMode (Mode::stereo);
    thread.sendAllParameters();
    auto queued = thread.getQueuedCommands();
    ASSERT_EQ (queued.size(), 35u);
    EXPECT_EQ (queued.front().control, ControlMap::dualMonoButton);

    for (size_t i = 0; i < queued.size(); ++i)
    {
        EXPECT_EQ (queued[i].kind, CommandKind::sendCurrentValue);
        EXPECT_EQ (queued[i].control, i == 0 ? ControlMap::dualMonoButton : (int) i - 1);
        EXPECT_EQ (queued[i].delayMs, 22);
    }

    drain();

    thread.sendParameter ("mode", 2.0f, 0);
    thread.sendParameter ("gain_lo_right", 2.5f, 0);
    queued = thread.getQueuedCommands();
    ASSERT_EQ (queued.size(), 2u);
    EXPECT_EQ (queued[0].kind, CommandKind::setControl);
    EXPECT_EQ (queued[0].control, 36);
    EXPECT_EQ (queued[0].value, 40.0f);
    EXPECT_EQ (queued[0].delayMs, 0);
    EXPECT_EQ (queued[1].control, 20);
    EXPECT_EQ (queued[1].value, 25.0f);
    drain();

    // Nothing that is not a valid control value is queued.
    thread.sendParameter ("no_such_control", 1.0f, 0);
    thread.sendParameter ("stereo_button", 1.0f, 0);
    thread.sendParameter ("gain_lo_left", std::nanf (""), 0);
    thread.sendParameter ("mode", 3.0f, 0);
    thread.sendParameter ("mode", -1.0f, 0);
    thread.sendParameter ("mode", std::nanf (""), 0);
    thread.sendingEnabled = false;
    thread.sendParameter ("gain_lo_left", 1.0f, 0);
    thread.sendAllParameters();
    EXPECT_TRUE (thread.getQueuedCommands().empty());
}

TEST_F (HidControlThreadTest, closedLinkDropsCommandsAndStaysClosed)
{
    auto& thread = steppedLink();
    thread.refreshDeviceList();
    thread.sendAllParameters();
    thread.queueCommand ({ CommandKind::setBrightness, 37, 100.0f, 0, {} });
    thread.queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} });
    thread.queueDisconnect();

    const auto start = juce::Time::getMillisecondCounter();
    drain();
    // Dropped commands skip their pause as well.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 22u * 18u);

    EXPECT_TRUE (written().empty());
    EXPECT_FALSE (thread.isConnected());
    EXPECT_EQ (thread.getDeviceName(), "");
    EXPECT_EQ (thread.getFirmwareVersion(), FirmwareVersion());
}

TEST_F (HidControlThreadTest, onlyValidValuesLeaveForTheUnit)
{
    auto& thread = steppedLink();
    connect();
    bus.clearRecord (serial);

    const ControlCommand commands[] {
        { CommandKind::setControl, 4, 1000.0f, 0, {} },
        { CommandKind::setControl, 4, -5.0f, 0, {} },
        { CommandKind::setControl, 4, 12.9f, 0, {} },
        { CommandKind::setControl, 4, std::nanf (""), 0, {} },
        { CommandKind::setControl, 300, 1.0f, 0, {} },
        { CommandKind::setControl, -1, 1.0f, 0, {} },
        { CommandKind::setBrightness, 37, 300.0f, 0, {} },
        { CommandKind::setBrightness, 37, 127.5f, 0, {} },
        { CommandKind::setBrightness, 37, std::nanf (""), 0, {} },
        { CommandKind::setControl, 38, 1.0f, 0, {} },
    };

    for (auto& command : commands)
        thread.queueCommand (command);

    drain();
    EXPECT_EQ (written(), (std::vector<Bytes> { report ({ 2, 4, 40 }), report ({ 2, 4, 0 }), report ({ 2, 4, 12 }),
                                                report ({ 2, 37, 255 }), report ({ 2, 37, 127 }), report ({ 2, 38, 1 }) }));
}

//==============================================================================
TEST_F (HidControlThreadTest, echoOfAReportedChangeIsNotWrittenBackWithinTwoSeconds)
{
    auto& thread = steppedLink();
    connect();
    bus.clearRecord (serial);

    // [2, 4, 22]: left mid gain, device value 22 = +1 dB.
    frontPanel (4, 22);
    pollAll();
    EXPECT_EQ (realValue ("gain_mid_left"), 1.0f);

    // The processor queues the change again; the echo is swallowed once.
    thread.sendParameter ("gain_mid_left", 1.0f, 0);
    drain();
    EXPECT_TRUE (written().empty());
    thread.sendParameter ("gain_mid_left", 1.0f, 0);
    drain();
    EXPECT_EQ (written(), std::vector<Bytes> { report ({ 2, 4, 22 }) });

    // At exactly 2000 ms the report still counts, a millisecond later it has expired.
    bus.clearRecord (serial);
    frontPanel (4, 30);
    pollAll();
    clockMs += 2000;
    thread.sendParameter ("gain_mid_left", realValue ("gain_mid_left"), 0);
    drain();
    EXPECT_TRUE (written().empty());

    frontPanel (4, 10);
    pollAll();
    clockMs += 2001;
    thread.sendParameter ("gain_mid_left", realValue ("gain_mid_left"), 0);
    drain();
    EXPECT_EQ (written(), std::vector<Bytes> { report ({ 2, 4, 10 }) });
}

// Reports are read faster than their changes reach the parameters: each is
// compared with what the parameter is about to be, not with what it still is.
TEST_F (HidControlThreadTest, reportsInQuickSuccessionEndAtTheLastOne)
{
    auto& thread = steppedLink();
    connect();
    bus.clearRecord (serial);

    // Low gain at 0 dB (device 20): the unit goes to 25 and back before either change lands.
    frontPanel (3, 25);
    frontPanel (3, 20);
    pollAll();
    EXPECT_EQ (realValue ("gain_lo_left"), 0.0f);

    // The processor sends back both changes it saw; both are the unit's own.
    thread.sendParameter ("gain_lo_left", 2.5f, 0);
    thread.sendParameter ("gain_lo_left", 0.0f, 0);
    drain();
    EXPECT_TRUE (written().empty());
}

// A report of the value a control already has brings no echo, so it must not
// swallow a change back to that value made on screen soon after.
TEST_F (HidControlThreadTest, aReportThatChangesNothingLeavesLaterChangesAlone)
{
    auto& thread = steppedLink();
    connect();
    bus.clearRecord (serial);

    frontPanel (3, 20);
    frontPanel (3, 30);
    pollAll();
    EXPECT_EQ (realValue ("gain_lo_left"), 5.0f);
    thread.sendParameter ("gain_lo_left", 5.0f, 0);
    drain();
    EXPECT_TRUE (written().empty());

    thread.sendParameter ("gain_lo_left", 0.0f, 0);
    drain();
    EXPECT_EQ (written(), std::vector<Bytes> { report ({ 2, 3, 20 }) });
}

TEST_F (HidControlThreadTest, reportsFromTheRightChannelDriveTheLeftInStereo)
{
    struct Case
    {
        Mode mode;
        const char* changed;
        const char* unchanged;
        int recordedControl;
    };

    const Case cases[] {
        { Mode::dualMono, "gain_lo_right", "gain_lo_left", 20 },
        { Mode::stereo, "gain_lo_left", "gain_lo_right", 3 },
        { Mode::midSide, "gain_lo_right", "gain_lo_left", 20 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.changed);
        setMode (c.mode);
        setRealValue ("gain_lo_left", 0.0f);
        setRealValue ("gain_lo_right", 0.0f);
        // Reports mean what they mean in the unit's own mode.
        bus.withUnit (serial, [&c] (VirtualUnit& unit) { unit.mode = (int) c.mode; });

        auto& thread = steppedLink();
        connect();
        bus.clearRecord (serial);

        frontPanel (20, 25);
        pollAll();
        EXPECT_EQ (realValue (c.changed), 2.5f);
        EXPECT_EQ (realValue (c.unchanged), 0.0f);

        // The echo is recognised under the control number as remapped.
        thread.queueCommand ({ CommandKind::setControl, c.recordedControl, 25.0f, 0, {} });
        drain();
        EXPECT_TRUE (written().empty());
    }
}

// A right-channel report right after a mode button belongs to the new mode,
// even before the mode change has reached the parameter.
TEST_F (HidControlThreadTest, reportsAfterAModeButtonFollowTheNewMode)
{
    struct Case { Mode from; int button; const char* changed; const char* unchanged; };
    const Case cases[] {
        { Mode::stereo, 34, "gain_lo_right", "gain_lo_left" },
        { Mode::dualMono, 35, "gain_lo_left", "gain_lo_right" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        setMode (c.from);
        setRealValue ("gain_lo_left", 0.0f);
        setRealValue ("gain_lo_right", 0.0f);
        steppedLink();
        connect();

        frontPanel (c.button, 40);
        frontPanel (20, 25);
        pollAll();
        EXPECT_EQ (realValue ("mode"), (float) (c.button - 34));
        EXPECT_EQ (realValue (c.changed), 2.5f);
        EXPECT_EQ (realValue (c.unchanged), 0.0f);
    }
}

TEST_F (HidControlThreadTest, modeButtonsOnTheUnitSelectTheMode)
{
    auto& thread = steppedLink();
    setMode (Mode::dualMono);
    connect();
    bus.clearRecord (serial);

    frontPanel (35, 40);
    pollAll();
    EXPECT_EQ (realValue ("mode"), 1.0f);

    frontPanel (36, 40);
    pollAll();
    EXPECT_EQ (realValue ("mode"), 2.0f);

    // A release, or a press of the button already on, changes nothing; it
    // brings no echo, so it is not remembered and swallows no later command.
    frontPanel (34, 0);
    frontPanel (36, 40);
    pollAll();
    EXPECT_EQ (realValue ("mode"), 2.0f);
    thread.queueCommand ({ CommandKind::setControl, 34, 0.0f, 0, {} });
    thread.sendParameter ("mode", 2.0f, 0);
    drain();
    EXPECT_EQ (written(), (std::vector<Bytes> { report ({ 2, 34, 0 }), report ({ 2, 36, 40 }) }));
}

TEST_F (HidControlThreadTest, aReportOfTheCurrentValuePostsNothing)
{
    steppedLink();
    connect();
    setRealValue ("gain_lo_left", 2.5f);
    GestureCounter counter (processor);

    frontPanel (3, 25);
    pollAll();
    EXPECT_EQ (counter.gestures, 0);

    frontPanel (3, 26);
    pollAll();
    EXPECT_EQ (counter.gestures, 1);
    EXPECT_EQ (realValue ("gain_lo_left"), 3.0f);
}

TEST_F (HidControlThreadTest, outOfRangeReportsAreLimitedOrIgnored)
{
    steppedLink();
    setMode (Mode::dualMono);
    connect();

    const auto before = processor.parameters.copyState().createXml()->toString();

    // Control numbers the unit never reports change nothing; nor does a report too short to carry a value.
    for (auto control : { 37, 38, 40, 99, 200, 255 })
        inject (controlChange (control, 40));

    inject (report ({ 2 }));
    inject (report ({ 7, 3 }));
    pollAll();
    EXPECT_EQ (processor.parameters.copyState().createXml()->toString(), before);

    // Values above 40 count as 40.
    inject (controlChange (3, 200));
    inject (controlChange (0, 255));
    inject (controlChange (26, 41));
    inject (controlChange (10, 99));
    pollAll();
    EXPECT_EQ (realValue ("gain_lo_left"), 10.0f);
    EXPECT_EQ (realValue ("lo_left"), 420.0f);
    EXPECT_EQ (realValue ("hi_cut_right"), 40000.0f);
    EXPECT_EQ (realValue ("in_button_left"), 1.0f);
    expectEveryParameterInRange();
}

//==============================================================================
TEST_F (HidControlThreadTest, versionAnswers)
{
    struct Case
    {
        std::array<std::uint8_t, 3> firmware;
        bool silent;
        const char* text;
        bool compatible;
    };

    const Case cases[] {
        { { 0, 3, 7 }, false, "0.3.7", true },
        { { 0, 2, 9 }, false, "0.2.9", false },
        { { 1, 0, 0 }, false, "1.0.0", false },
        { { 0, 4, 255 }, false, "0.4.255", true },
        { { 0, 3, 7 }, true, "0.0.0", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        bus.withUnit (serial, [&c] (VirtualUnit& unit)
        {
            unit.firmware = c.firmware;
            unit.faults.silent = c.silent;
        });

        auto& thread = steppedLink (20);
        connect();
        EXPECT_TRUE (thread.isConnected());
        EXPECT_EQ (thread.getFirmwareVersion().toString(), c.text);
        EXPECT_EQ (thread.getFirmwareVersion().isCompatible(), c.compatible);

        thread.queueDisconnect();
        drain();
        EXPECT_EQ (thread.getFirmwareVersion(), FirmwareVersion());
    }
}

TEST_F (HidControlThreadTest, aControlChangeDuringTheExchangesIsHandledNotTakenAsTheAnswer)
{
    auto& thread = steppedLink();
    setMode (Mode::dualMono);
    bus.withUnit (serial, [] (VirtualUnit& unit)
    {
        unit.firmware = { 0, 3, 9 };
        unit.deviceValues[20] = 30;
        unit.mode = 0;
        // Front-panel changes already on the wire when the requests go out.
        unit.turnControl (4, 22);
        unit.turnControl (5, 0);
    });

    connect();
    flushMessages();
    EXPECT_EQ (thread.getFirmwareVersion().toString(), "0.3.9");
    EXPECT_EQ (realValue ("gain_mid_left"), 1.0f);
    EXPECT_EQ (realValue ("gain_hi_left"), -10.0f);

    thread.queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} });
    drain();
    flushMessages();
    EXPECT_EQ (realValue ("gain_lo_right"), 5.0f);
    EXPECT_EQ (realValue ("gain_mid_left"), 1.0f);
}

TEST_F (HidControlThreadTest, restoreAppliesTheStateReadOnConnection)
{
    auto& thread = steppedLink();
    setMode (Mode::stereo);

    bus.withUnit (serial, [] (VirtualUnit& unit)
    {
        unit.deviceValues[3] = 25;   // gain_lo_left +2.5 dB
        unit.deviceValues[20] = 30;  // gain_lo_right +5 dB, not remapped
        unit.deviceValues[17] = 40;  // lo_right 420 Hz
        unit.deviceValues[27] = 0;   // in_button_right off
        unit.deviceValues[9] = 200;  // beyond the table: its last step
        unit.mode = 0;
    });

    connect();
    EXPECT_EQ (realValue ("gain_lo_left"), 0.0f) << "the state is read, not applied, on connection";

    thread.queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} });
    drain();
    flushMessages();

    EXPECT_EQ (realValue ("gain_lo_left"), 2.5f);
    EXPECT_EQ (realValue ("gain_lo_right"), 5.0f);
    EXPECT_EQ (realValue ("lo_right"), 420.0f);
    EXPECT_EQ (realValue ("in_button_right"), 0.0f);
    EXPECT_EQ (realValue ("hi_cut_left"), 40000.0f);
    EXPECT_EQ (realValue ("mode"), 0.0f);
    expectEveryParameterInRange();

    // A later connection reads the whole state again; no mode flag leaves the mode alone.
    thread.queueDisconnect();
    bus.withUnit (serial, [] (VirtualUnit& unit)
    {
        unit.deviceValues[3] = 0;
        unit.mode = -1;
    });
    setMode (Mode::midSide);
    connect();
    thread.queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} });
    drain();
    flushMessages();
    EXPECT_EQ (realValue ("gain_lo_left"), -10.0f);
    EXPECT_EQ (realValue ("mode"), 2.0f);
}

TEST_F (HidControlThreadTest, restoreWithoutAnAnswerFromTheOpenUnitChangesNothing)
{
    bus.addUnit (otherSerial, HidDevice::defaultVendorId);
    bus.withUnit (serial, [] (VirtualUnit& unit) { unit.deviceValues.fill (0); });
    bus.withUnit (otherSerial, [] (VirtualUnit& unit) { unit.faults.silent = true; });

    auto& thread = steppedLink (20);
    const auto before = processor.parameters.copyState().createXml()->toString();

    // The first unit answered; the second, now open, did not.
    connect (serial);
    connect (otherSerial);
    thread.queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} });
    drain();
    flushMessages();
    EXPECT_EQ (processor.parameters.copyState().createXml()->toString(), before);
}

//==============================================================================
TEST_F (HidControlThreadTest, connectingToTheOpenUnitAnotherUnitOrAMissingOne)
{
    bus.addUnit (otherSerial, HidDevice::defaultVendorId);
    auto& thread = steppedLink();
    EXPECT_EQ (thread.getDeviceName(), "");

    connect (serial);
    EXPECT_EQ (thread.getDeviceName(), nameOf (serial));
    EXPECT_EQ (written (serial), (std::vector<Bytes> { versionRequest, stateRequest }));

    // The name the link gives the open unit finds it again: nothing is sent.
    thread.queueConnect (thread.getDeviceName());
    drain();
    EXPECT_EQ (written (serial).size(), 2u);

    // A unit that is not in the list, or a name without a serial, changes nothing.
    for (auto* name : { "Vostrel_TQ9 NOPE", "None", "", "Vostrel_TQ9", "Vostrel_TQ9 \"\"" })
    {
        thread.queueConnect (name);
        drain();
        EXPECT_EQ (thread.getDeviceName(), nameOf (serial)) << name;
    }

    // Another unit: the first is closed, the second opened and asked.
    connect (otherSerial);
    EXPECT_TRUE (thread.isConnected());
    EXPECT_EQ (thread.getDeviceName(), nameOf (otherSerial));
    EXPECT_EQ (written (otherSerial), (std::vector<Bytes> { versionRequest, stateRequest }));
    EXPECT_EQ (bus.getNumOpenHandles(), 1);

    // A unit plugged in after the last refresh is not known yet.
    bus.addUnit ("TQ9C0003", HidDevice::defaultVendorId);
    thread.queueConnect (nameOf ("TQ9C0003"));
    drain();
    EXPECT_EQ (thread.getDeviceName(), nameOf (otherSerial));

    thread.queueDisconnect();
    thread.queueDisconnect();
    drain();
    EXPECT_FALSE (thread.isConnected());
    EXPECT_EQ (thread.getDeviceName(), "");
    EXPECT_EQ (bus.getNumOpenHandles(), 0);
}

TEST_F (HidControlThreadTest, injectedFaultsEndWithoutCrashOrHang)
{
    enum class End { neverOpens, staysOpen, closesItself };

    struct Case
    {
        const char* name;
        std::function<void (VirtualUnit&)> fault;
        End end;
    };

    // A unit whose reads keep failing is given up after a few failures in a row.
    const Case cases[] {
        { "open fails", [] (VirtualUnit& u) { u.faults.openFails = true; }, End::neverOpens },
        { "writes fail", [] (VirtualUnit& u) { u.faults.writesFail = true; }, End::staysOpen },
        { "reads fail", [] (VirtualUnit& u) { u.faults.readsFail = true; }, End::closesItself },
        { "silent", [] (VirtualUnit& u) { u.faults.silent = true; }, End::staysOpen },
        { "vanishes while a read waits", [] (VirtualUnit& u) { u.faults.silent = u.faults.vanishWhileReading = true; }, End::closesItself },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bus.reset();
        bus.addUnit (serial, HidDevice::defaultVendorId);
        bus.withUnit (serial, [&c] (VirtualUnit& unit) { unit.deviceValues.fill (0); c.fault (unit); });

        auto& thread = startLink();
        thread.refreshDeviceList();
        thread.queueConnect (nameOf (serial));
        thread.sendAllParameters();
        frontPanel (3, 40);
        ASSERT_TRUE (waitUntilIdle());

        if (c.end == End::closesItself)
        {
            EXPECT_TRUE (pumpUntil ([&thread] { return ! thread.isConnected(); }));
        }

        const auto open = c.end == End::staysOpen;
        EXPECT_EQ (thread.isConnected(), open);
        EXPECT_EQ (thread.getDeviceName(), open ? nameOf (serial) : juce::String());
        EXPECT_EQ (thread.getFirmwareVersion(), FirmwareVersion());

        thread.queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} });
        thread.queueDisconnect();
        ASSERT_TRUE (waitUntilIdle());
        flushMessages();
        EXPECT_FALSE (thread.isConnected());
        EXPECT_EQ (thread.getDeviceName(), "");
        EXPECT_EQ (bus.getNumOpenHandles(), 0);
        EXPECT_EQ (realValue ("gain_lo_right"), 0.0f) << "no state was read, so none is restored";
        link.reset();
    }
}

TEST_F (HidControlThreadTest, unplugWhileOpenThenDisconnectAndDestroy)
{
    auto& thread = startLink();
    thread.refreshDeviceList();
    thread.queueConnect (nameOf (serial));
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (thread.isConnected());

    // A change from the unit reaches the parameter through the running thread.
    frontPanel (4, 22);
    EXPECT_TRUE (pumpUntil ([this] { return realValue ("gain_mid_left") == 1.0f; }));

    // Pulled out, the unit's reads keep failing and the link gives its handle up.
    bus.unplug (serial);
    thread.sendParameter ("gain_lo_left", 1.0f, 0);
    EXPECT_TRUE (pumpUntil ([&thread] { return ! thread.isConnected(); }));
    EXPECT_EQ (thread.getDeviceName(), "");
    EXPECT_EQ (bus.getNumOpenHandles(), 0);

    // Plugged back in, it is connected again on request.
    bus.plug (serial);
    thread.refreshDeviceList();
    thread.queueConnect (nameOf (serial));
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (thread.isConnected());
    EXPECT_EQ (bus.getNumOpenHandles(), 1);

    // Destroying the link with the unit open closes it.
    link.reset();
    EXPECT_EQ (bus.getNumOpenHandles(), 0);
}

TEST_F (HidControlThreadTest, aDeadHandleIsGivenUpUnderSteadyTraffic)
{
    auto& thread = startLink();
    thread.refreshDeviceList();
    thread.queueConnect (nameOf (serial));
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (thread.isConnected());

    // Automation keeps the queue busy, so the link never idles to read.
    std::atomic<bool> stop { false };
    std::thread automation ([&]
    {
        for (int i = 0; ! stop; ++i)
        {
            thread.sendParameter ("gain_lo_left", (float) (i % 10), 0);
            std::this_thread::sleep_for (5ms);
        }
    });

    // Pulled out and plugged straight back: the old handle is dead for good.
    bus.unplug (serial);
    bus.plug (serial);
    EXPECT_TRUE (pumpUntil ([&thread] { return ! thread.isConnected(); }));

    stop = true;
    automation.join();
    EXPECT_TRUE (waitUntilIdle());
    EXPECT_EQ (bus.getNumOpenHandles(), 0);
}

TEST_F (HidControlThreadTest, theHidLibraryIsEnteredByOneThreadAtATime)
{
    // The library's process-wide state is replaced by enumerating and opening
    // alike: the device box enumerates on the message thread while the control
    // thread opens and closes. The thread sanitizer reports any overlap.
    auto& thread = startLink();
    std::atomic<bool> done { false };

    std::thread watcher ([&]
    {
        while (! done)
        {
            thread.refreshDeviceList();
            thread.getDeviceNames();
        }
    });

    thread.refreshDeviceList();

    for (int i = 0; i < 50; ++i)
    {
        thread.queueConnect (nameOf (serial));
        thread.sendParameter ("gain_lo_left", (float) (i % 10), 0);
        thread.queueDisconnect();
    }

    EXPECT_TRUE (waitUntilIdle());
    done = true;
    watcher.join();
    EXPECT_FALSE (thread.isConnected());
}
