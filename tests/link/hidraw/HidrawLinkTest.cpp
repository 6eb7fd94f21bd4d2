/*
 * Runs the link on its own thread against an emulated hidraw node, from listing units to the whole
 * command line. Commands queued on the link are carried out on its thread, and what the unit
 * reports comes back to the parameters through the message thread, so tests queue, wait for the
 * queue to empty and then pump messages until a value shows. The testbed acts as the unit: it
 * records writes, counts reads and turns controls. SetUp plugs the unit before the link is built,
 * and TearDown takes them down in the reverse order.
 */
#include "CommandExecutor.h"
#include "CommandLine.h"
#include "CommandParser.h"
#include "DeviceWatcher.h"
#include "GestureCounter.h"
#include "HidControlThread.h"
#include "HidrawTestbed.h"
#include "MessagePump.h"
#include "ScopedEnvironmentVariable.h"
#include "ScratchFolders.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using Bytes = std::vector<std::uint8_t>;
    using Mode = ParameterSet::Mode;

    /** What the program printed and returned for a command line. */
    struct CommandLineRun
    {
        // -1 stands for a run that returned no exit code.
        int exitCode = -1;
        std::string out, err;
    };

    /** The program's command line, as its main runs it, with what it prints caught. */
    CommandLineRun runCommandLine (const std::vector<std::string>& words)
    {
        // As for main, the first word is the program's name. The other pointers borrow from words,
        // which outlives the call.
        std::vector<const char*> argv { "vostrel-tq9-control" };

        for (auto& word : words)
            argv.push_back (word.c_str());

        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Only one capture of each stream may be open at a time, so both are collected below
        // before this can be called again.
        const auto exitCode = CommandLine::run ((int) argv.size(), argv.data());
        CommandLineRun run;
        run.out = ::testing::internal::GetCapturedStdout();
        run.err = ::testing::internal::GetCapturedStderr();
        run.exitCode = exitCode.value_or (-1);
        return run;
    }

    const Bytes versionRequest { 2, 255, 238 };
    const Bytes stateRequest { 2, 255, 255 };

    /** The link as the program builds it, on its own thread and over the system's
        HID library, with one unit behind an emulated hidraw node.
    */
    class HidrawLinkTest : public ::testing::Test
    {
    protected:
        static constexpr const char* serial = "TQ9H0001";

        void SetUp() override
        {
            ASSERT_TRUE (HidrawTestbed::isPreloaded()) << "start the suite through ctest, which runs it under the umockdev preload";
            testbed = std::make_unique<HidrawTestbed>();
            ASSERT_TRUE (testbed->plug (serial, HidDevice::defaultVendorId));
            link = std::make_unique<HidControlThread> (processor.parameters);
        }

        void TearDown() override
        {
            // The link goes first, so nothing more can be posted. The flush then runs what it had
            // posted while the processor is still there, and the node goes last, once the link no
            // longer reads it.
            link.reset();
            MessagePump::flush();
            testbed.reset();
        }

        static juce::String nameOf (const juce::String& unitSerial) { return "Vostrel_TQ9 " + unitSerial; }

        // Queues the connection and waits for the link's thread to carry it out. An empty queue
        // says only that the attempt is over, so isConnected is asked separately. A failed
        // assertion here leaves this helper but not the test that called it.
        void connect()
        {
            link->refreshDeviceList();
            link->queueConnect (nameOf (serial));
            ASSERT_TRUE (waitUntilIdle());
            ASSERT_TRUE (link->isConnected());
        }

        // Parameters change on the message thread, which is the thread the test runs on, so
        // waiting has to run messages; a plain sleep would hold up the very change awaited.
        template <typename Predicate>
        static bool pumpUntil (Predicate&& predicate, int timeoutMs = 5000)
        {
            return MessagePump::until (std::forward<Predicate> (predicate), timeoutMs);
        }

        // Covers the commands only. Parameter changes they post may still be waiting, so a test
        // that needs a value pumps for it afterwards.
        bool waitUntilIdle (int timeoutMs = 10000)
        {
            return pumpUntil ([this] { return link->getQueuedCommands().empty(); }, timeoutMs);
        }

        float realValue (const juce::String& id) { return processor.realValue (id); }
        void setRealValue (const juce::String& id, float real) { processor.setRealValue (id, real); }

        /** The mode on screen and on the unit, whose reports mean what they mean in its own mode. */
        void setMode (Mode mode)
        {
            setRealValue (ParameterSet::modeId, (float) mode);
            // Without this the unit would answer with its own mode at connection, and reports
            // would be read in that one.
            testbed->withUnit ([mode] (VirtualUnit& unit) { unit.mode = (int) mode; });
        }

        /** The real value a device value stands for on that control. */
        float fromDevice (int control, int deviceValue)
        {
            const auto& range = processor.parameter (ControlMap::controlIdList()[control]).getNormalisableRange();
            return ControlMap::fromDeviceValue (control, deviceValue, range.start, range.end);
        }

        int deviceValueOf (int control)
        {
            const auto& id = ControlMap::controlIdList()[control];
            return ControlMap::toDeviceValue (id, realValue (id), processor.parameters);
        }

        /** What the unit should receive for a send of all parameters in the current mode. */
        std::vector<Bytes> expectedSendAll()
        {
            // Reads the parameters as they are now, so it must be called before anything changes
            // them again. The mode button comes first: Mid Side is 2, so it is dualMonoButton + 2,
            // at 40. Then come the controls in number order; in Stereo only the first half, the
            // left channel, since the right follows it.
            const auto mode = (int) realValue (ParameterSet::modeId);
            std::vector<Bytes> expected { { 2, (std::uint8_t) (ControlMap::dualMonoButton + mode), 40 } };
            const auto controls = mode == (int) Mode::stereo ? ControlMap::numChannelControls / 2 : ControlMap::numChannelControls;

            for (int n = 0; n < controls; ++n)
                expected.push_back ({ 2, (std::uint8_t) n, (std::uint8_t) deviceValueOf (n) });

            return expected;
        }

        void turnControl (int control, int deviceValue)
        {
            testbed->withUnit ([=] (VirtualUnit& unit) { unit.turnControl (control, deviceValue); });
        }

        TestProcessor processor;
        std::unique_ptr<HidrawTestbed> testbed;
        std::unique_ptr<HidControlThread> link;
    };
}

//==============================================================================
TEST_F (HidrawLinkTest, connectsThroughTheSystemLibrary)
{
    const auto gainLoLeft = ControlMap::getControlNumber ("gain_lo_left");
    const auto loRight = ControlMap::getControlNumber ("lo_right");

    testbed->withUnit ([=] (VirtualUnit& unit)
    {
        unit.firmware = { 0, 3, 7 };
        unit.mode = (int) Mode::midSide;
        unit.deviceValues[(size_t) gainLoLeft] = 25;
        unit.deviceValues[(size_t) loRight] = 4;
    });

    const auto found = HidDevice().enumerate();
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].serial, serial);
    EXPECT_EQ (found[0].manufacturer, HidrawTestbed::manufacturer);
    EXPECT_EQ (found[0].product, HidrawTestbed::product);
    EXPECT_EQ (found[0].vendorId, HidDevice::defaultVendorId);
    EXPECT_EQ (found[0].productId, HidrawTestbed::productId);
    EXPECT_TRUE (HidDevice (HidDevice::defaultVendorId + 1).enumerate().empty());

    link->refreshDeviceList();
    EXPECT_EQ (link->getDeviceNames(), juce::StringArray { nameOf (serial) });
    link->queueConnect (nameOf (serial));
    // Queued behind the connection, so the state has been read by the time it runs.
    link->queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} });
    ASSERT_TRUE (waitUntilIdle());

    // Two writes for two commands: the restore uses the answer already kept and asks the unit for
    // nothing.
    EXPECT_EQ (testbed->getWrites(), (std::vector<Bytes> { versionRequest, stateRequest }));
    EXPECT_TRUE (link->isConnected());
    EXPECT_EQ (link->getDeviceName(), nameOf (serial));
    EXPECT_EQ (link->getFirmwareVersion().toString(), "0.3.7");
    EXPECT_TRUE (link->getFirmwareVersion().isCompatible());

    // The unit's state, read at connection, lands in the parameters on request.
    ASSERT_TRUE (pumpUntil ([this] { return realValue (ParameterSet::modeId) == (float) Mode::midSide; }));
    EXPECT_EQ (realValue ("gain_lo_left"), 2.5f);
    EXPECT_EQ (realValue ("lo_right"), fromDevice (loRight, 4));

    // Connecting to the open unit reads its serial through the library and sends nothing.
    link->queueConnect (nameOf (serial));
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (link->isConnected());
    EXPECT_EQ (testbed->getWrites().size(), 2u);
}

TEST_F (HidrawLinkTest, frontPanelChangesReachTheParameters)
{
    // Done before connecting, so the unit's answer and the parameter agree on Dual Mono and
    // control 20 means the right channel.
    setMode (Mode::dualMono);
    connect();

    turnControl (20, 25);
    ASSERT_TRUE (pumpUntil ([this] { return realValue ("gain_lo_right") == 2.5f; }));

    testbed->withUnit ([] (VirtualUnit& unit) { unit.pressModeButton ((int) Mode::stereo); });
    ASSERT_TRUE (pumpUntil ([this] { return realValue (ParameterSet::modeId) == (float) Mode::stereo; }));

    // In Stereo the unit's right channel drives the left parameters.
    turnControl (20, 30);
    ASSERT_TRUE (pumpUntil ([this] { return realValue ("gain_lo_left") == fromDevice (20, 30); }));
    EXPECT_EQ (realValue ("gain_lo_right"), 2.5f);
}

TEST_F (HidrawLinkTest, burstOfReportsArrivesOneReportPerRead)
{
    constexpr int burstSize = 200;

    setMode (Mode::dualMono);
    connect();

    // Controls whose every device value is a different real value, each
    // stepped to values it has not held before, so every report is a change.
    std::vector<int> controls;

    for (int c = 0; c < ControlMap::numChannelControls; ++c)
    {
        const auto& range = processor.parameter (ControlMap::controlIdList()[c]).getNormalisableRange();

        // A switch spans 0 to 1, and many of its device values mean the same real value, so a step
        // might be no change and start no gesture.
        if (range.end - range.start > 1.0f)
            controls.push_back (c);
    }

    // With at least ten controls taking turns, 200 reports make no more than 20 steps on each.
    ASSERT_GE (controls.size(), 10u);

    std::map<int, int> lastValue;
    std::vector<std::pair<int, int>> burst;

    for (auto c : controls)
        lastValue[c] = deviceValueOf (c);

    for (int i = 0; i < burstSize; ++i)
    {
        const auto c = controls[(size_t) i % controls.size()];
        // Each step is one up, going from maxDeviceValue round to 0, so two reports in a row for
        // one control differ and neither can be taken for a repeat.
        lastValue[c] = (lastValue[c] + 1) % (ControlMap::maxDeviceValue + 1);
        burst.emplace_back (c, lastValue[c]);
    }

    // Both start after the connection, so its answers and changes are not counted in the burst.
    GestureCounter counter (processor);
    const auto before = testbed->getCounts();

    testbed->withUnit ([&burst] (VirtualUnit& unit)
    {
        for (auto [control, value] : burst)
            unit.turnControl (control, value);
    });

    // The wait ends at the 200th gesture; the flush lets any further one show up, so that the
    // exact comparison below can fail on it.
    ASSERT_TRUE (pumpUntil ([&counter] { return counter.gestures >= burstSize; }, 20000)) << counter.gestures;
    MessagePump::flush();

    const auto after = testbed->getCounts();
    const auto sent = after.reportsQueued - before.reportsQueued;
    const auto read = after.reportsRead - before.reportsRead;
    const auto merged = sent - counter.gestures;

    std::cout << "burst: " << sent << " reports sent, " << read << " read, "
              << counter.gestures << " applied, " << merged << " merged or lost" << std::endl;

    // Sent equal to read means each read took one report, and as many gestures as reports means
    // none was merged on the way to the parameters.
    EXPECT_EQ (sent, burstSize);
    EXPECT_EQ (read, burstSize);
    EXPECT_EQ (counter.gestures, burstSize);
    EXPECT_EQ (after.truncatedReads, 0);

    // Equal counts could still hide a wrong order; the last value of each control must be the one
    // that stands.
    for (auto [control, value] : lastValue)
        EXPECT_EQ (deviceValueOf (control), value) << ControlMap::controlIdList()[control];
}

TEST_F (HidrawLinkTest, unplugDisconnectsAndReplugSendsEverything)
{
    connect();

    // Holds a reference to the link and so has to go before TearDown resets it; as a local it
    // does.
    DeviceWatcher watcher (*link);
    watcher.refresh();

    testbed->unplug();

    // Until the watcher notices, reads fail and a write to the vanished unit is dropped.
    link->sendParameter ("gain_input_left", 3.0f, 0);
    ASSERT_TRUE (waitUntilIdle());
    // Some polls of the hung-up node, which must fail quietly.
    juce::Thread::sleep (50);

    watcher.refresh();
    ASSERT_TRUE (pumpUntil ([this] { return ! link->isConnected(); }));
    EXPECT_TRUE (link->getDeviceName().isEmpty());
    EXPECT_EQ (link->getFirmwareVersion(), FirmwareVersion());
    EXPECT_FALSE (watcher.getCurrentNames().contains (nameOf (serial)));
    EXPECT_EQ (link->getChosenDeviceName(), nameOf (serial)) << "gone, but still chosen";

    // Changed with no unit connected, so the unit can learn them only from the full send after it
    // returns.
    setRealValue ("gain_input_left", 3.0f);
    setRealValue ("hi_left", fromDevice (ControlMap::getControlNumber ("hi_left"), 10));
    ASSERT_TRUE (testbed->plug (serial, HidDevice::defaultVendorId));
    const auto gainOutputRight = ControlMap::getControlNumber ("gain_output_right");
    // The unit comes back with settings of its own. They are read at connection, before the full
    // send overwrites them, so the restore further down can still bring them in.
    testbed->withUnit ([gainOutputRight] (VirtualUnit& unit)
    {
        unit.mode = (int) Mode::midSide;
        unit.deviceValues[(size_t) gainOutputRight] = 33;
    });
    watcher.refresh();

    auto expected = expectedSendAll();
    expected.insert (expected.begin(), { versionRequest, stateRequest });
    ASSERT_TRUE (pumpUntil ([&] { return testbed->getWrites().size() >= expected.size(); }, 10000));
    ASSERT_TRUE (waitUntilIdle());
    // Only writes since the second plug are recorded, or the first connection's two requests would
    // stand here too. The first wait above stops at the expected number; waiting until idle lets
    // extra writes show.
    EXPECT_EQ (testbed->getWrites(), expected);
    EXPECT_TRUE (link->isConnected());
    EXPECT_EQ (link->getDeviceName(), nameOf (serial));

    // The state read at this connection is the replugged unit's own.
    link->queueCommand ({ CommandKind::restoreHardwareState, 0, 0.0f, 0, {} });
    ASSERT_TRUE (pumpUntil ([this] { return realValue (ParameterSet::modeId) == (float) Mode::midSide; }));
    EXPECT_EQ (deviceValueOf (gainOutputRight), 33);

    // The new node is read as well.
    const auto gainInputLeft = ControlMap::getControlNumber ("gain_input_left");
    turnControl (gainInputLeft, 30);
    EXPECT_TRUE (pumpUntil ([&] { return deviceValueOf (gainInputLeft) == 30; }));
}

TEST_F (HidrawLinkTest, aUnitThatAnotherInstanceHoldsIsLeftAlone)
{
    // Another process of the program holds the lock on the unit's node.
    const auto found = HidDevice().enumerate();
    ASSERT_EQ (found.size(), 1u);
    ASSERT_TRUE (found[0].path.startsWith ("/dev/hidraw"));
    const auto otherInstance = ::open (found[0].path.toRawUTF8(), O_RDONLY);
    ASSERT_GE (otherInstance, 0);
    // flock belongs to the open file, not the process, so this separate open stands against the
    // link's own just as another process's would.
    ASSERT_EQ (::flock (otherInstance, LOCK_EX | LOCK_NB), 0);

    link->refreshDeviceList();
    DeviceWatcher watcher (*link);
    watcher.chooseUnit (nameOf (serial));
    watcher.refresh();
    ASSERT_TRUE (waitUntilIdle());

    EXPECT_FALSE (link->isConnected());
    EXPECT_EQ (link->getConnectionProblem(), "Cannot open " + nameOf (serial) + ": " + HidDevice::inUseText);
    // The lock is tried before the first request goes out, so the other instance's exchange with
    // the unit is not disturbed.
    EXPECT_TRUE (testbed->getWrites().empty());
    // No announcement comes when the other instance lets go, so the tick keeps trying.
    EXPECT_TRUE (watcher.needsLooking());

    ::close (otherInstance);
    // Closing the only descriptor drops the lock, and a single tick is enough to try again.
    watcher.tick();
    ASSERT_TRUE (pumpUntil ([this] { return link->isConnected(); }));
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (testbed->getWrites().front(), versionRequest);
    EXPECT_FALSE (watcher.needsLooking());
}

TEST_F (HidrawLinkTest, announcedUnitsAreFollowedWithoutLooking)
{
    connect();

    DeviceWatcher watcher (*link);
    watcher.refresh();

    // Connected and announced: the tick leaves the units alone.
    EXPECT_FALSE (watcher.needsLooking());

    const auto isDark = [&] { return ! watcher.getCurrentNames().contains (nameOf (serial)); };
    const auto started = juce::Time::getMillisecondCounterHiRes();
    testbed->unplug();
    // Neither refresh nor tick is called from here on; the announcement, handled while messages
    // are pumped, has to change the list.
    ASSERT_TRUE (pumpUntil (isDark));
    const auto unplugToNoticed = juce::Time::getMillisecondCounterHiRes() - started;
    ASSERT_TRUE (pumpUntil ([this] { return ! link->isConnected(); }));
    // The chosen unit is away: its return will be announced.
    EXPECT_FALSE (watcher.needsLooking());

    const auto plugged = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (testbed->plug (serial, HidDevice::defaultVendorId));
    // The version was reset when the unit went, so one that differs from the default is the new
    // connection's answer and not a leftover.
    ASSERT_TRUE (pumpUntil ([this] { return link->isConnected() && link->getFirmwareVersion() != FirmwareVersion(); }));
    const auto plugToConnected = juce::Time::getMillisecondCounterHiRes() - plugged;
    EXPECT_FALSE (isDark());

    std::cout << "unplug to noticed " << unplugToNoticed << " ms, plug to connected " << plugToConnected << " ms\n";
}

TEST_F (HidrawLinkTest, aNodeTheUserMayNotUseSaysHowToGetPermission)
{
    // hidraw_permission.sh runs this case again as an ordinary user.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may use any node";

    const auto found = HidDevice().enumerate();
    ASSERT_EQ (found.size(), 1u);
    // Mode 0 shuts out even the owner, but not root, hence the skip above.
    ASSERT_EQ (::chmod (found[0].path.toRawUTF8(), 0), 0);
    // The text holds a dash outside ASCII, written as its UTF-8 bytes; a String made from plain
    // char data is expected to be ASCII, so it goes through CharPointer_UTF8.
    const auto expected = "No permission for " + found[0].path
                          + juce::String (juce::CharPointer_UTF8 (": install the package's udev rule, then replug the unit "
                                                                  "\xe2\x80\x94 see man vostrel-tq9-control"));

    link->refreshDeviceList();
    link->queueConnect (nameOf (serial));
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_FALSE (link->isConnected());
    EXPECT_EQ (link->getConnectionProblem(), expected);

    // The command line says the same, alone on its error line.
    ScratchFolders folders;
    std::ostringstream out, err;
    const auto parsed = CommandParser::parse ({ "get", "gain_lo_left" });
    ASSERT_TRUE (parsed.command.has_value());
    {
        // The executor is given both streams and the processor, so it is declared after them and
        // destroyed first. Leaving the block ends it and the processor before the flush runs what
        // they may have posted.
        AudioPluginAudioProcessor commandLineProcessor;
        CommandExecutor executor (commandLineProcessor, out, err, { folders.presets, folders.logs }, folders.root);
        EXPECT_EQ (executor.execute (*parsed.command), ExitCode::failed);
    }
    MessagePump::flush();
    EXPECT_EQ (err.str(), (expected + "\n").toStdString());
    EXPECT_TRUE (out.str().empty());
    EXPECT_TRUE (testbed->getWrites().empty());
}

TEST_F (HidrawLinkTest, theCommandLineWorksTheUnitThroughTheSystemLibrary)
{
    // Presets, the preset log and settings go to scratch folders.
    ScratchFolders folders;
    // Kept for the whole test, so load-preset finds what save-preset wrote.
    const ScopedEnvironmentVariable home ("HOME", folders.root.getFullPathName().toRawUTF8());
    const ScopedEnvironmentVariable dataHome ("XDG_DATA_HOME", folders.root.getChildFile ("data").getFullPathName().toRawUTF8());
    const auto control = ControlMap::controlIdList().indexOf ("gain_lo_left");
    const auto unitValue = [&] { int value = -1; testbed->withUnit ([&] (VirtualUnit& unit) { value = unit.deviceValues[(size_t) control]; }); return value; };
    const auto deviceValueFor = [&] (float real) { return ControlMap::toDeviceValue ("gain_lo_left", real, processor.parameters); };

    auto run = runCommandLine ({ "list", "--json" });
    ASSERT_EQ (run.exitCode, ExitCode::done) << run.err;
    const auto units = juce::JSON::parse (juce::String (run.out));
    ASSERT_EQ (units.size(), 1) << run.out;
    EXPECT_EQ (units[0]["serial"].toString(), serial);
    EXPECT_EQ (units[0]["firmware"].toString(), "0.3.1");
    // The fixture's link is not connected in this test. If it were, it would hold the unit and the
    // runs below would be refused.
    EXPECT_FALSE ((bool) units[0]["in_use"]);

    // The unit's own value is read, not overwritten.
    testbed->withUnit ([&] (VirtualUnit& unit) { unit.deviceValues[(size_t) control] = (std::uint8_t) deviceValueFor (2.5f); });
    run = runCommandLine ({ "get", "gain_lo_left", "--json" });
    ASSERT_EQ (run.exitCode, ExitCode::done) << run.err;
    EXPECT_NEAR ((double) juce::JSON::parse (juce::String (run.out))["gain_lo_left"]["value"], 2.5, 0.01) << run.out;
    EXPECT_EQ (unitValue(), deviceValueFor (2.5f));

    run = runCommandLine ({ "set", "gain_lo_left=-3.5" });
    ASSERT_EQ (run.exitCode, ExitCode::done) << run.err;
    EXPECT_EQ (unitValue(), deviceValueFor (-3.5f));

    // Both the preset and the dump are taken while the unit stands at -3.5.
    run = runCommandLine ({ "save-preset", "Kick", "--channel", "left" });
    ASSERT_EQ (run.exitCode, ExitCode::done) << run.err;
    run = runCommandLine ({ "dump" });
    ASSERT_EQ (run.exitCode, ExitCode::done) << run.err;
    const auto state = folders.root.getChildFile ("state.xml");
    ASSERT_TRUE (state.replaceWithText (run.out));

    // Moved to 6 first, so that finding -3.5 again can only be the preset's doing.
    ASSERT_EQ (runCommandLine ({ "set", "gain_lo_left=6" }).exitCode, ExitCode::done);
    EXPECT_EQ (unitValue(), deviceValueFor (6.0f));
    run = runCommandLine ({ "load-preset", "Kick", "--channel", "left" });
    ASSERT_EQ (run.exitCode, ExitCode::done) << run.err;
    EXPECT_EQ (unitValue(), deviceValueFor (-3.5f));

    ASSERT_EQ (runCommandLine ({ "set", "gain_lo_left=6" }).exitCode, ExitCode::done);
    run = runCommandLine ({ "apply", state.getFullPathName().toStdString() });
    ASSERT_EQ (run.exitCode, ExitCode::done) << run.err;
    EXPECT_EQ (unitValue(), deviceValueFor (-3.5f));

    // A value out of range and another unit are refused before anything is written.
    const auto writes = testbed->getWrites().size();
    // The count is compared at the end, so not even the version and state requests may go out in
    // these three runs.
    run = runCommandLine ({ "set", "gain_lo_left=99" });
    EXPECT_EQ (run.exitCode, ExitCode::failed);
    EXPECT_NE (run.err.find ("gain_lo_left"), std::string::npos) << run.err;
    run = runCommandLine ({ "get", "--unit", "TQ9H0002" });
    EXPECT_EQ (run.exitCode, ExitCode::failed);
    EXPECT_NE (run.err.find ("no unit TQ9H0002"), std::string::npos) << run.err;
    EXPECT_EQ (runCommandLine ({ "frobnicate" }).exitCode, ExitCode::usage);
    EXPECT_EQ (testbed->getWrites().size(), writes);
    EXPECT_EQ (unitValue(), deviceValueFor (-3.5f));
}
