// Commands carried out on the program's processor and link, against the
// virtual unit: what reaches the unit, what is read from it, and every way
// a command fails.
#include "CommandExecutor.h"
#include "CommandParser.h"
#include "CommandServer.h"
#include "DemoUnit.h"
#include "PresetManager.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"
#include "ScopedEnvironmentVariable.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    constexpr const char* serial = "TQ9C0001";
    constexpr const char* otherSerial = "TQ9C0002";

    using Bytes = std::vector<std::uint8_t>;

    // Each test starts with one plugged-in unit and must end with no handle open. run() takes a
    // command line through parser and executor on a processor of its own, so what one command
    // leaves for the next is on the unit or on disk. The helpers then compare the unit's state,
    // its record and the two output streams.
    class CommandExecutorTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The bus is one shared instance, so units and faults of an earlier test are cleared
            // first. The test of failures also calls SetUp() again for each of its cases.
            bus.reset();
            bus.addUnit (serial, HidDevice::defaultVendorId);
            // Switches get 40 or 0, the others 5 to 35: control 5, if it is no switch, gets 5 + 35
            // % 31 = 9. Control c and its partner c + 17 always differ, since 17 * 7 leaves 26
            // modulo 31 and the parity flips, so a copy between the channels cannot pass by
            // chance.
            onUnit ([] (VirtualUnit& unit)
            {
                // The unit's own settings, none of them the program's defaults.
                for (int c = 0; c < VirtualUnit::numChannelControls; ++c)
                    unit.deviceValues[(size_t) c] = ControlMap::isSwitch (c) ? (c % 2 == 0 ? 40 : 0)
                                                                             : (std::uint8_t) (5 + (c * 7) % 31);
                unit.mode = (int) ParameterSet::Mode::dualMono;
            });

            // A runtime folder of the test's own: a demo running on the machine stays out of it.
            runtime.createDirectory();
            ::chmod (runtime.getFullPathName().toRawUTF8(), S_IRWXU);
        }

        void TearDown() override
        {
            // Pending messages get their turn before the count. The handles are counted before
            // reset() makes them dead, so a command that leaves the unit open fails its test.
            MessagePump::flush();
            EXPECT_EQ (bus.getNumOpenHandles(), 0);
            bus.reset();
        }

        /** Runs the words as one start of the program would: a fresh processor each time. */
        int run (const juce::String& line)
        {
            // Each run starts with empty streams, so the checks see the last command's output
            // alone.
            out.str ({});
            err.str ({});
            juce::StringArray words;
            // A quoted stretch stays one word with its quotes still on, and the loop below strips
            // them. That is how a value with a space, such as Mid Side, arrives as a single
            // argument.
            words.addTokens (line, " ", "\"");
            words.removeEmptyStrings();

            for (auto& word : words)
                word = word.unquoted();

            const auto parsed = CommandParser::parse (words);

            // A line the parser rejects ends here with the parser's exit code, before a processor
            // is made.
            if (! parsed.command.has_value())
                return parsed.exitCode;

            // Declared before the executor that is given it, so it is destroyed after it. Both are
            // gone when run() returns, and the next run has to read the unit afresh.
            AudioPluginAudioProcessor processor;
            CommandExecutor executor (processor, out, err, { folders.presets, folders.logs }, runtime);
            return executor.execute (*parsed.command);
        }

        // fn runs under the bus's lock, which is not recursive, so it must not call the bus
        // itself.
        void onUnit (const std::function<void (VirtualUnit&)>& fn) { bus.withUnit (serial, fn); }

        std::array<std::uint8_t, VirtualUnit::numChannelControls> unitValues()
        {
            std::array<std::uint8_t, VirtualUnit::numChannelControls> values {};
            // Copied out under the lock, so the tests compare a snapshot.
            onUnit ([&values] (VirtualUnit& unit) { values = unit.deviceValues; });
            return values;
        }

        /** The writes to the unit's settings it received: requests and the
            notifier's signals left out. */
        std::vector<Bytes> writes()
        {
            std::vector<Bytes> result;

            // Byte 0 is the report id, byte 1 the control and byte 2 the value. A state request {
            // 2, 0xff, 0xff } has control 255 and falls outside the bound, while a write { 2, 5,
            // 13 } comes back as { 5, 13 }.
            for (auto& report : bus.getRecord (serial))
                if (report.bytes.size() >= 3 && report.bytes[1] < ControlMap::firstNotifierControl)
                    result.push_back ({ report.bytes[1], report.bytes[2] });

            return result;
        }

        juce::String lineOf (const juce::String& id)
        {
            for (auto& line : juce::StringArray::fromLines (out.str()))
                if (line.startsWith (id + "="))
                    return line;

            return {};
        }

        VirtualHidBus& bus = VirtualHidBus::instance();
        ScratchFolders folders;
        // Built from folders.root, so folders has to stay declared above it.
        juce::File runtime = folders.root.getChildFile ("run");
        std::ostringstream out;
        std::ostringstream err;
    };
}

TEST_F (CommandExecutorTest, getReadsTheUnitsOwnSettings)
{
    const auto values = unitValues();
    ASSERT_EQ (run ("get --json"), ExitCode::done) << err.str();

    const auto document = juce::JSON::parse (out.str());
    // One property for each parameter, so a missing or an extra one fails.
    ASSERT_EQ (document.getDynamicObject()->getProperties().size(), ParameterSet::numParameters);
    EXPECT_EQ (document["mode"]["text"].toString(), "Dual Mono");

    // Device values 0 to 40 are -10 to +10 dB in steps of 0.5.
    const auto gainLo = ControlMap::getControlNumber ("gain_lo_left");
    // A device value of 13, for example, must read as (13 - 20) / 2 = -3.5.
    EXPECT_FLOAT_EQ ((float) document["gain_lo_left"]["value"], ((float) values[(size_t) gainLo] - 20.0f) / 2.0f);
    // Requests are left out of writes(), so an empty list means that reading changed no setting.
    EXPECT_TRUE (writes().empty());
}

TEST_F (CommandExecutorTest, setWritesOnlyTheNamedControlsAndGetReadsThemBack)
{
    auto expected = unitValues();
    // -3.5 dB is -3.5 * 2 + 20 = 13 as a device value, and a switch that is on is 40.
    expected[(size_t) ControlMap::getControlNumber ("gain_lo_left")] = 13;
    expected[(size_t) ControlMap::getControlNumber ("in_button_right")] = 40;

    ASSERT_EQ (run ("set gain_lo_left=-3.5 in_button_right=on"), ExitCode::done) << err.str();

    // The whole array is compared, which catches a change to a control the command did not name.
    // The record checked next also catches a write that merely repeats a value the unit already
    // had.
    EXPECT_EQ (unitValues(), expected);
    EXPECT_EQ (writes(), (std::vector<Bytes> { { (std::uint8_t) ControlMap::getControlNumber ("gain_lo_left"), 13 },
                                               { (std::uint8_t) ControlMap::getControlNumber ("in_button_right"), 40 } }));

    // This run has a new processor that took no part in the set, so the values have to come back
    // from the unit. The mode is still the Dual Mono given in SetUp().
    ASSERT_EQ (run ("get gain_lo_left in_button_right mode"), ExitCode::done) << err.str();
    EXPECT_EQ (out.str(), "gain_lo_left=-3.5 dB\nin_button_right=on\nmode=Dual Mono\n");
}

TEST_F (CommandExecutorTest, aNewModeHasTheRightChannelFollowTheLeftAsOnScreen)
{
    // The unit starts in Dual Mono, so both commands are real changes of mode.
    ASSERT_EQ (run ("set mode=Stereo"), ExitCode::done) << err.str();
    ASSERT_EQ (run ("set \"mode=Mid Side\""), ExitCode::done) << err.str();

    const auto values = unitValues();
    const auto half = (size_t) VirtualUnit::numChannelControls / 2;

    // Controls 0 to 16 are the left channel and 17 to 33 the right in the same order, so control 3
    // is checked against control 20. SetUp() gave each pair different values.
    for (size_t c = 0; c < half; ++c)
        EXPECT_EQ (values[c + half], values[c]) << "control " << c;

    onUnit ([] (VirtualUnit& unit) { EXPECT_EQ (unit.mode, (int) ParameterSet::Mode::midSide); });
}

TEST_F (CommandExecutorTest, failuresSayWhyOnOneLineAndWriteNothing)
{
    // arrange brings the failure about, words is the command line, and reason is a fragment the
    // error text must contain.
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        juce::String words;
        const char* reason;
    };

    HidControlThread::Options options;
    // Kept outside the cases, so the instance holding the unit lives on after arrange returns,
    // while the command runs.
    std::unique_ptr<AudioPluginAudioProcessor> otherInstance;

    // The cases cover the bus, the unit and the files a command names. The overlong document is
    // 20000 spaces within 15 characters of tags, 20015 bytes against a limit of 16384.
    const Case cases[] {
        { "no unit", [this] { bus.reset(); }, "get", "no unit found; connect one, or try the demo: vostrel-tq9-control --demo" },
        { "several units", [this] { bus.addUnit (otherSerial, HidDevice::defaultVendorId); },
          "get", "several units present (TQ9C0001, TQ9C0002): choose one with --unit" },
        { "unknown serial", [] {}, "--unit TQ9X9999 get", "no unit TQ9X9999 (present: TQ9C0001)" },
        { "held by another instance", [&]
          {
              otherInstance = std::make_unique<AudioPluginAudioProcessor>();
              otherInstance->controlThread.refreshDeviceList();
              // The name has the form the list command prints, product and then serial. Connecting
              // is only queued here, so the case waits until the link reports it before the
              // command runs.
              otherInstance->controlThread.queueConnect (juce::String ("Vostrel_TQ9 ") + serial);
              ASSERT_TRUE (MessagePump::until ([&] { return otherInstance->controlThread.isConnected(); }));
          },
          "set gain_lo_left=0", "unit in use by another instance" },
        { "silent unit", [this] { onUnit ([] (VirtualUnit& unit) { unit.faults.silent = true; }); },
          "set gain_lo_left=0", "does not answer" },
        { "missing preset", [] {}, "load-preset nothing --channel left", "no preset \"nothing\"" },
        { "not a state document", [this] { folders.root.getChildFile ("state.xml").replaceWithText ("<PRESET/>"); },
          "apply " + folders.root.getChildFile ("state.xml").getFullPathName(), "is not a state document" },
        // A fifo nobody writes to would keep the command waiting for good.
        { "a fifo for a document", [this] { ::mkfifo (folders.root.getChildFile ("fifo").getFullPathName().toRawUTF8(), 0600); },
          "apply " + folders.root.getChildFile ("fifo").getFullPathName(), "fifo is not a regular file" },
        { "a document too long to be one",
          [this] { folders.root.getChildFile ("long.xml").replaceWithText ("<STATE>" + juce::String::repeatedString (" ", 20000) + "</STATE>"); },
          "apply " + folders.root.getChildFile ("long.xml").getFullPathName(), "long.xml is longer than 16384 bytes" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Earlier cases may have emptied the bus, added a second unit or made the unit silent, so
        // each case starts from a fresh one.
        SetUp();
        c.arrange();
        // Cleared after arrange, so that anything the other instance wrote while connecting is not
        // blamed on the command.
        bus.clearRecord (serial);

        EXPECT_EQ (run (c.words), ExitCode::failed);
        EXPECT_TRUE (juce::String (err.str()).contains (c.reason)) << err.str();
        // trimEnd drops the closing newline, so the count covers the message alone.
        EXPECT_EQ (juce::StringArray::fromLines (juce::String (err.str()).trimEnd()).size(), 1) << err.str();
        EXPECT_TRUE (writes().empty());

        // Let go before the next SetUp(), so its hold on the unit does not reach into the next
        // case, and so TearDown() finds no open handle after the last one.
        otherInstance.reset();
        MessagePump::flush();
    }
}

TEST_F (CommandExecutorTest, aPresetSavedFromOneChannelLoadsOntoTheOther)
{
    ASSERT_EQ (run ("save-preset warm --channel left"), ExitCode::done) << err.str();
    EXPECT_TRUE (folders.presets.getChildFile ("warm.preset").existsAsFile());

    // The preset file keeps ids without a side, such as gain_lo, which lets values saved from the
    // left load onto the right.
    ASSERT_EQ (run ("load-preset warm --channel right"), ExitCode::done) << err.str();

    // The record is not cleared between the two runs, so the check on the writes further down
    // covers the save as well as the load.
    const auto values = unitValues();
    const auto half = (size_t) VirtualUnit::numChannelControls / 2;

    for (size_t c = 0; c < half; ++c)
        EXPECT_EQ (values[c + half], values[c]) << "control " << c;

    // The right channel alone went to the unit.
    for (auto& write : writes())
        EXPECT_GE (write[0], half);
}

// A preset saved over, its name in any case, is refused with one line that
// names --force; with it the new one takes the name as written and the old
// file goes to a scratch trash.
TEST_F (CommandExecutorTest, savingOverAPresetNeedsForceAndTrashesTheOld)
{
    const auto dataHome = folders.root.getChildFile ("data");
    // The trash lies under XDG_DATA_HOME, so this keeps the replaced preset inside the scratch
    // folder, where the test can look for it.
    const ScopedEnvironmentVariable data ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8());
    const auto kick = folders.presets.getChildFile ("Kick.preset");
    // Lists each entry, folders included and whatever its name, so a leftover temporary file or a
    // second spelling fails the comparison.
    const auto listing = [this]
    {
        juce::StringArray names;

        for (const auto& file : folders.presets.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (file.getFileName());

        return names;
    };

    ASSERT_EQ (run ("save-preset Kick --channel left"), ExitCode::done) << err.str();
    const auto old = kick.loadFileAsString();
    // Changes the left channel after the first save, so the old and the new preset differ and the
    // check on the trash can tell them apart.
    ASSERT_EQ (run ("set gain_lo_left=4.5"), ExitCode::done) << err.str();

    // The same spelling and another case must both be refused, and the message gives the name as
    // it is stored. The preset, its folder and the trash stay as they were.
    for (auto* words : { "save-preset Kick --channel left", "save-preset kick --channel left" })
    {
        SCOPED_TRACE (words);
        EXPECT_EQ (run (words), ExitCode::failed);
        EXPECT_EQ (juce::String (err.str()), "the preset \"Kick\" exists already; --force replaces it, and the old file goes to the trash\n");
        EXPECT_EQ (listing(), juce::StringArray ("Kick.preset"));
        EXPECT_EQ (kick.loadFileAsString(), old);
        EXPECT_FALSE (dataHome.exists());
    }

    ASSERT_EQ (run ("save-preset kick --channel left --force"), ExitCode::done) << err.str();
    // On a case-sensitive file system Kick.preset and kick.preset are two files, so a single entry
    // shows that the old one has left the folder.
    EXPECT_EQ (listing(), juce::StringArray ("kick.preset"));
    EXPECT_EQ (dataHome.getChildFile ("Trash/files/Kick.preset").loadFileAsString(), old);
    EXPECT_TRUE (folders.presets.getChildFile ("kick.preset").loadFileAsString().contains ("id=\"gain_lo\" value=\"4.5\""));

    // Any case loads it.
    ASSERT_EQ (run ("load-preset KICK --channel right"), ExitCode::done) << err.str();
    // 4.5 dB is 4.5 * 2 + 20 = 29 as a device value.
    EXPECT_EQ (unitValues()[(size_t) ControlMap::getControlNumber ("gain_lo_right")], 29);
}

// The preset files are worked on with no unit present; a name that names no
// preset is answered with the closest, by any verb.
TEST_F (CommandExecutorTest, presetFilesNeedNoUnitAndAMissingNameNamesTheClosest)
{
    {
        // The block ends the processor before the bus is emptied. The presets are saved out of
        // order, so the listing below shows that the names come sorted.
        AudioPluginAudioProcessor processor;
        PresetManager presets (processor.parameters, folders.presets, folders.logs);

        for (auto* name : { "Vocal 2", "Bass", "Vocal" })
            presets.savePreset (name, "left");
    }

    // With the bus empty, a command that needed a unit would fail here, as get does.
    bus.reset();
    ASSERT_EQ (run ("presets"), ExitCode::done) << err.str();
    EXPECT_EQ (juce::String (out.str()), "Bass\nVocal\nVocal 2\n");

    struct Case { const char* words; const char* reason; };
    // Vocl is near two names and gets the closer one first, bas is near one, and Piano is near
    // none, so its message has no hint. bas is not accepted as a short form of Bass.
    const Case cases[] {
        { "delete-preset Vocl", "no preset \"Vocl\": the closest are \"Vocal\", \"Vocal 2\"\n" },
        { "rename-preset bas Drums", "no preset \"bas\": the closest is \"Bass\"\n" },
        { "export-preset Piano -", "no preset \"Piano\"\n" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (run (c.words), ExitCode::failed) << c.words;
        EXPECT_EQ (juce::String (err.str()), c.reason);
        // A failed export must leave the output empty, or its reader would take the text for a
        // preset.
        EXPECT_EQ (juce::String (out.str()), "");
    }

    // bass differs from Bass in case alone, so it counts as a match and not as a near miss.
    ASSERT_EQ (run ("rename-preset bass Drums"), ExitCode::done) << err.str();
    // The dash sends the preset to the output stream, where it must equal the file's text exactly.
    ASSERT_EQ (run ("export-preset drums -"), ExitCode::done) << err.str();
    EXPECT_EQ (juce::String (out.str()), folders.presets.getChildFile ("Drums.preset").loadFileAsString());
}

TEST_F (CommandExecutorTest, aDumpedStateAppliesBackAndAHostileOneStaysInRange)
{
    ASSERT_EQ (run ("dump"), ExitCode::done) << err.str();
    auto document = juce::parseXML (juce::String (out.str()));
    ASSERT_NE (document, nullptr);
    ASSERT_TRUE (document->hasTagName (AudioPluginAudioProcessor::stateType));

    const auto before = unitValues();
    const auto file = folders.root.getChildFile ("state.xml");

    // One valid change and two values that are no finite numbers: 1e999 is beyond the range of a
    // double, and nan compares false with any limit. The other parameters keep what was dumped
    // from the unit.
    for (auto* param : document->getChildWithTagNameIterator ("PARAM"))
    {
        if (param->getStringAttribute ("id") == "gain_lo_left")
            param->setAttribute ("value", 2.5);
        else if (param->getStringAttribute ("id") == "gain_mid_left")
            param->setAttribute ("value", "1e999");
        else if (param->getStringAttribute ("id") == "hi_left")
            param->setAttribute ("value", "nan");
    }

    ASSERT_TRUE (file.replaceWithText (document->toString()));
    // From here on only what apply sends counts.
    bus.clearRecord (serial);
    ASSERT_EQ (run ("apply " + file.getFullPathName()), ExitCode::done) << err.str();

    // Values that are no numbers keep what the unit had; the one real change alone is written.
    auto expected = before;
    // 2.5 dB is 2.5 * 2 + 20 = 25 as a device value.
    expected[(size_t) ControlMap::getControlNumber ("gain_lo_left")] = 25;
    EXPECT_EQ (unitValues(), expected);
    // The document carries more than this one parameter, yet a single write is expected: values
    // the unit already holds are not sent again.
    EXPECT_EQ (writes(), (std::vector<Bytes> { { (std::uint8_t) ControlMap::getControlNumber ("gain_lo_left"), 25 } }));
}

TEST_F (CommandExecutorTest, theDemosUnitIsReachedThroughItsWindowAloneAndOnlyWhileItAnswers)
{
    // The demo's unit is on no HID bus: only its window's socket tells of it.
    const auto demoSocket = RemoteCommand::socketFor (DemoUnit::serial, runtime);
    // Binding creates the socket file, and closing without unlinking leaves it behind with nobody
    // listening.
    const auto stale = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    demoSocket.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
    ASSERT_EQ (::bind (stale, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
    ::close (stale);

    // A socket file a crashed demo left is no demo.
    bus.reset();
    // list succeeds with nothing to show, while get needs a unit and fails.
    EXPECT_EQ (run ("list"), ExitCode::done);
    EXPECT_EQ (out.str(), "");
    EXPECT_EQ (run ("get"), ExitCode::failed);
    EXPECT_EQ (err.str(), "no unit found; connect one, or try the demo: vostrel-tq9-control --demo\n");

    // The demo's window takes the file's name over as it starts.
    std::mutex lock;
    // The server's handler and the test share this list, so each access takes the lock. Both are
    // declared before the server and therefore outlive it.
    juce::StringArray received;
    // Without this, the words of an earlier command could pass for those of the next.
    const auto forget = [&] { const std::scoped_lock locked (lock); received.clear(); };
    CommandServer::Options options;
    options.runtimeFolder = runtime;
    options.lookIntervalMs = 10;
    // The first function names the unit the window serves. The second notes the words and gives a
    // fixed reply, so that reply in a command's output proves the command was handed over and not
    // carried out by the processor in run().
    CommandServer demoWindow ([] { return juce::String (DemoUnit::serial); },
                              [&] (const juce::StringArray& words, const juce::String&, juce::uint32)
                              {
                                  const std::scoped_lock locked (lock);
                                  received = words;
                                  return RemoteCommand::Reply { ExitCode::done, "from the demo\n", {} };
                              },
                              options);
    ASSERT_TRUE (MessagePump::until ([&] { return demoWindow.getSocketFile().exists(); }));

    EXPECT_EQ (run ("list"), ExitCode::done);
    // Name, serial, firmware and state, separated by tabs. The firmware is not known for the demo:
    // it shows as a dash here and has no value in the JSON form.
    EXPECT_EQ (out.str(), "Vostrel_TQ9 DEMO0001\tDEMO0001\t-\tin use by the demo window\n");
    EXPECT_EQ (run ("list --json"), ExitCode::done);
    const auto listed = juce::JSON::parse (juce::String (out.str()));
    ASSERT_EQ (listed.size(), 1);
    EXPECT_EQ (listed[0]["serial"].toString(), "DEMO0001");
    EXPECT_TRUE ((bool) listed[0]["in_use"]);
    EXPECT_TRUE (listed[0]["firmware"].isVoid());

    // handed is the exact word list the demo window must receive.
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        juce::String words;
        juce::StringArray handed;
    };

    // A command that names no unit has --unit and the serial added at its end, while one that
    // names the demo goes over unchanged. The order matters: the last case adds a unit to the bus,
    // which stays there for the checks after the loop.
    const Case cases[] {
        { "the demo alone", [] {}, "get mode", { "get", "mode", "--unit", "DEMO0001" } },
        { "named", [] {}, "--unit DEMO0001 set gain_lo_left=1", { "--unit", "DEMO0001", "set", "gain_lo_left=1" } },
        { "named beside a unit on the bus", [this] { bus.addUnit (serial, HidDevice::defaultVendorId); },
          "dump --unit DEMO0001", { "dump", "--unit", "DEMO0001" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.arrange();
        forget();

        EXPECT_EQ (run (c.words), ExitCode::done) << err.str();
        EXPECT_EQ (out.str(), "from the demo\n");
        // Taken only once run() has returned: the handler needs this lock to reply, so holding it
        // during the command would block the answer.
        const std::scoped_lock locked (lock);
        EXPECT_EQ (received, c.handed);
    }

    // Beside a unit on the bus the demo's counts as one more.
    forget();
    // With two candidates and no --unit the command must not pick one, and the empty list below
    // shows that nothing was handed to the demo either.
    EXPECT_EQ (run ("get"), ExitCode::failed);
    EXPECT_EQ (err.str(), "several units present (TQ9C0001, DEMO0001): choose one with --unit\n");
    // Declared after the server, so the lock is released before the server is destroyed.
    const std::scoped_lock locked (lock);
    EXPECT_TRUE (received.isEmpty());
}
