// Commands for a unit that another instance holds, carried out by that
// instance: what its parameters (its screen) and saved state show, what
// reaches the unit, and what a hostile request gets.
#include "AudioPluginAudioProcessor.h"
#include "CommandClient.h"
#include "ValueText.h"
#include "VirtualHidBus.h"

#include "MessagePump.h"
#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>

namespace
{
    // The one unit on the bus. The serial is part of the socket's name, and requests that name
    // another unit are refused.
    constexpr const char* serial = "TQ9C0001";

    using Bytes = std::vector<std::uint8_t>;

    /** Sends raw bytes on the socket and reads all that comes back; from any thread. */
    std::string exchange (const juce::File& socket, const std::string& request)
    {
        // Plain socket calls instead of CommandClient, so that a test can send bytes that are no
        // proper request.
        const auto connection = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The path has to fit into sun_path, a short fixed array; a longer one would be cut off
        // and the connection would go nowhere.
        socket.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        std::string reply;

        // If nobody listens, the reply stays empty.
        if (::connect (connection, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
        {
            // MSG_NOSIGNAL keeps the test process alive if the holder closes while bytes are still
            // on their way, and the count is ignored because a request may be refused before all
            // of it is read. The shutdown after it marks the end of the request, which matters for
            // one without a line break, such as the row of open brackets.
            [[maybe_unused]] const auto sent = ::send (connection, request.data(), request.size(), MSG_NOSIGNAL);
            ::shutdown (connection, SHUT_WR);
            char chunk[4096];

            // Reads until the holder closes its end, which gives 0, or an error gives a negative
            // count. A reply may come in several pieces.
            for (auto received = ::recv (connection, chunk, sizeof (chunk), 0); received > 0;
                 received = ::recv (connection, chunk, sizeof (chunk), 0))
                reply.append (chunk, (size_t) received);
        }

        ::close (connection);
        return reply;
    }

    // Holds a real processor with a virtual unit open, and sends it commands through its socket.
    // The test's own thread is the processor's message thread, so a client that waits for a reply
    // has to run on another thread while this one keeps handling messages.
    class HeldUnitCommandsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The bus is one object for the whole process, so units and records from an earlier
            // test have to go first.
            bus.reset();
            bus.addUnit (serial, HidDevice::defaultVendorId);
            // The folder for the socket, open to its owner alone after the next line.
            ASSERT_TRUE (runtime.createDirectory());
            ::chmod (runtime.getFullPathName().toRawUTF8(), S_IRWXU);

            // The window's processor, which has opened the unit.
            holder = std::make_unique<AudioPluginAudioProcessor>();
            // Scratch folders keep the test's presets and logs out of the user's own.
            holder->answerCommands (runtime, folders.presets, folders.logs);
            holder->controlThread.refreshDeviceList();
            // As the window connects a unit: its values go to the unit.
            holder->controlThread.queueConnect (juce::String ("Vostrel_TQ9 ") + serial);
            holder->controlThread.sendAllParameters();
            // Connecting is queued and happens later, so wait for all three: the link is up, the
            // first values have left the queue, and the socket is there. A test that started
            // sooner might find no socket, or count the first values as its own.
            ASSERT_TRUE (MessagePump::until ([this]
            {
                return holder->controlThread.isConnected() && holder->controlThread.getQueuedCommands().empty()
                    && holder->getCommandSocket().exists();
            }));
            // Drops the writes made while connecting, so writes() returns what the test itself
            // caused.
            bus.clearRecord (serial);
        }

        void TearDown() override
        {
            // The processor goes first, since the check below expects that it has given the unit
            // back; a handle still open then is a leak.
            holder.reset();
            MessagePump::flush();
            EXPECT_EQ (bus.getNumOpenHandles(), 0);
            bus.reset();
        }

        /** Runs the exchange on a thread of its own, as a command's process,
            while this thread runs the holder's messages. */
        template <typename Result, typename Exchange>
        Result fromClient (Exchange exchangeToRun)
        {
            Result result {};
            // Set by the client after its result and polled by this thread, hence atomic.
            std::atomic<bool> done { false };
            std::thread client ([&] { result = exchangeToRun(); done = true; });
            // If the wait runs out the test fails, but goes on to the join, because a thread must
            // be joined before it is destroyed.
            EXPECT_TRUE (MessagePump::until ([&] { return done.load(); }, 30000));
            client.join();
            // Read after the join, so the client has finished writing it.
            return result;
        }

        // Sends the words as the command-line program would, and expects the holder itself to
        // answer. Whether the command worked is for the caller to check, in exitCode.
        RemoteCommand::Reply send (const juce::StringArray& words)
        {
            const auto answer = fromClient<CommandClient::Answer> ([&] { return CommandClient::send (holder->getCommandSocket(), words); });
            EXPECT_EQ (answer.status, CommandClient::Answer::Status::answered);
            return answer.reply;
        }

        // What reached the unit since the record was last cleared, as pairs of control number and
        // value in the order sent.
        std::vector<Bytes> writes()
        {
            std::vector<Bytes> result;

            // Byte 1 of a report is the control number and byte 2 its value; shorter reports are
            // skipped before those bytes are read. Numbers from firstNotifierControl on are left
            // out, so they cannot upset the exact comparisons in the tests.
            for (auto& report : bus.getRecord (serial))
                if (report.bytes.size() >= 3 && report.bytes[1] < ControlMap::firstNotifierControl)
                    result.push_back ({ report.bytes[1], report.bytes[2] });

            return result;
        }

        // The values the unit itself holds now: the left channel's controls in the first half, the
        // right channel's in the second.
        std::array<std::uint8_t, VirtualUnit::numChannelControls> unitValues()
        {
            std::array<std::uint8_t, VirtualUnit::numChannelControls> values {};
            // Copied inside the callback, so no reference to the unit is used after it returns.
            bus.withUnit (serial, [&values] (VirtualUnit& unit) { values = unit.deviceValues; });
            return values;
        }

        /** What the holder's window shows. */
        juce::String shown (const juce::String& id) { return ValueText::show (*holder->parameters.getParameter (id)); }

        // The state as a host would save it with the project, read back into XML.
        std::unique_ptr<juce::XmlElement> savedState()
        {
            juce::MemoryBlock data;
            holder->getStateInformation (data);
            return AudioPluginAudioProcessor::readStateXml (data.getData(), (int) data.getSize());
        }

        VirtualHidBus& bus = VirtualHidBus::instance();
        // Declared before runtime, which is built from its root, and before the holder, so that
        // the folders outlive it.
        ScratchFolders folders;
        juce::File runtime = folders.root.getChildFile ("run");
        // A pointer, so that TearDown can destroy the processor before it counts the open handles.
        std::unique_ptr<AudioPluginAudioProcessor> holder;
    };
}

TEST_F (HeldUnitCommandsTest, aCommandChangesTheHolderAsItsScreenWouldAndTheUnitKeepsOneWriter)
{
    // Naming the held unit with --unit is allowed. The gain reaches the unit as a step number:
    // steps of 0.5 counted from -10 make -3.5 step 13.
    const auto reply = send ({ "set", "gain_lo_left=-3.5", "in_button_right=on", "--unit", serial });
    ASSERT_EQ (reply.exitCode, ExitCode::done) << reply.err;
    EXPECT_TRUE (reply.err.isEmpty());

    EXPECT_EQ (shown ("gain_lo_left"), "-3.5 dB");
    EXPECT_EQ (shown ("in_button_right"), "on");

    // The holder's own link wrote them as a knob's move would: in Stereo the
    // unit's right channel follows the left, so the left value alone. Nobody
    // else opened the unit.
    EXPECT_EQ (writes(), (std::vector<Bytes> { { (std::uint8_t) ControlMap::getControlNumber ("gain_lo_left"), 13 } }));
    // The one handle is the holder's.
    EXPECT_EQ (bus.getNumOpenHandles(), 1);

    const auto state = savedState();
    ASSERT_NE (state, nullptr);
    // The state keeps the value in dB, not as a fraction of the range.
    EXPECT_DOUBLE_EQ (state->getChildByAttribute ("id", "gain_lo_left")->getDoubleAttribute ("value"), -3.5);

    // Goes through the socket too; the reply has one line for each id, in the order asked.
    const auto read = send ({ "get", "gain_lo_left", "in_button_right" });
    EXPECT_EQ (read.exitCode, ExitCode::done);
    EXPECT_EQ (read.out, "gain_lo_left=-3.5 dB\nin_button_right=on\n");

    // The reply waits for what the mode change posts: the right channel's copy of the left.
    ASSERT_EQ (send ({ "set", "mode=Mid Side" }).exitCode, ExitCode::done);
    // Read straight after the reply with no further wait, so a reply sent before the copy was made
    // would fail here.
    const auto values = unitValues();
    const auto half = (size_t) VirtualUnit::numChannelControls / 2;

    for (size_t c = 0; c < half; ++c)
        EXPECT_EQ (values[c + half], values[c]) << "control " << c;

    EXPECT_EQ (shown ("mode"), "Mid Side");
}

TEST_F (HeldUnitCommandsTest, presetsDumpAndApplyUseTheHoldersFoldersAndKeepItsUnit)
{
    ASSERT_EQ (send ({ "set", "gain_lo_left=4" }).exitCode, ExitCode::done);
    ASSERT_EQ (send ({ "save-preset", "warm", "--channel", "left" }).exitCode, ExitCode::done);
    EXPECT_TRUE (folders.presets.getChildFile ("warm.preset").existsAsFile());
    // The preset was saved from the left channel and is loaded into the right one, so the left's 4
    // has to show up there.
    ASSERT_EQ (send ({ "load-preset", "warm", "--channel", "right" }).exitCode, ExitCode::done);
    EXPECT_EQ (shown ("gain_lo_right"), "4.0 dB");

    // Switched on so that the end of the test can tell whether applying a document leaves it
    // alone.
    holder->autoConnect = true;
    const auto dumped = send ({ "dump" });
    ASSERT_EQ (dumped.exitCode, ExitCode::done);
    auto document = juce::parseXML (dumped.out);
    ASSERT_NE (document, nullptr);

    document->getChildByAttribute ("id", "gain_lo_left")->setAttribute ("value", 2.5);
    auto* device = document->getChildByName (AudioPluginAudioProcessor::deviceNodeType);
    ASSERT_NE (device, nullptr);
    // A device that is not on the bus: if the holder took it from the document, it would lose its
    // unit or save the wrong name.
    device->setAttribute (AudioPluginAudioProcessor::deviceNameProperty, "Vostrel_TQ9 ELSEWHERE");
    // The set and load above wrote to the unit too; without this they would be counted below.
    bus.clearRecord (serial);

    // The document comes as its text: the holder opens no path a command
    // names, which could be a fifo or a terminal that never ends.
    const auto byPath = send ({ "apply", folders.root.getChildFile ("state.xml").getFullPathName() });
    EXPECT_EQ (byPath.exitCode, ExitCode::usage);
    EXPECT_TRUE (byPath.err.contains ("by content")) << byPath.err;

    // The form used on the socket, with the document's text as a word. CommandParser refuses the
    // same option when a user types it.
    const auto applied = send ({ "apply", "--document", document->toString() });
    ASSERT_EQ (applied.exitCode, ExitCode::done) << applied.err;
    EXPECT_EQ (shown ("gain_lo_left"), "2.5 dB");
    // Of the whole document just the changed gain is written: 2.5 dB is step 25, counted in halves
    // from -10.
    EXPECT_EQ (writes(), (std::vector<Bytes> { { (std::uint8_t) ControlMap::getControlNumber ("gain_lo_left"), 25 } }));

    // The document changes the settings, not the unit this instance works on.
    EXPECT_TRUE (holder->controlThread.isConnected());
    EXPECT_TRUE (holder->autoConnect);
    const auto state = savedState();
    auto* savedDevice = state->getChildByName (AudioPluginAudioProcessor::deviceNodeType);
    EXPECT_EQ (savedDevice->getStringAttribute (AudioPluginAudioProcessor::autoConnectProperty), "on");
    EXPECT_NE (savedDevice->getStringAttribute (AudioPluginAudioProcessor::deviceNameProperty), "Vostrel_TQ9 ELSEWHERE");
}

TEST_F (HeldUnitCommandsTest, hostileRequestsGetAReasonAndChangeNothing)
{
    struct Case
    {
        const char* what;
        // A std::string, because one request has a zero byte in the middle.
        std::string request;
        int exitCode;
        const char* reason;
    };

    const Case cases[] {
        { "not JSON", "set gain_lo_left=0\n", ExitCode::usage, "not a list of words" },
        { "an object", "{\"words\":[\"set\",\"gain_lo_left=0\"]}\n", ExitCode::usage, "not a list of words" },
        { "a nested list", "[[\"set\",\"gain_lo_left=0\"]]\n", ExitCode::usage, "not a list of words" },
        { "brackets only", std::string (60000, '['), ExitCode::usage, "not a list of words" },
        { "a number among the words", "[\"set\",1]\n", ExitCode::usage, "not a list of words" },
        { "a number too long for any integer", "[" + std::string (26, '7') + "]\n", ExitCode::usage, "not a list of words" },
        { "no UTF-8", "[\"set\",\"gain_lo_left=\xff\"]\n", ExitCode::usage, "no UTF-8" },
        { "half a character", "[\"set\",\"gain_lo_left=\\ud83e\"]\n", ExitCode::usage, "no UTF-8" },
        { "a zero byte", std::string ("[\"set\",\"gain\0\"]\n", 16), ExitCode::usage, "no UTF-8" },
        { "nothing", "\n", ExitCode::usage, "no UTF-8" },
        { "oversized", "[\"set\",\"" + std::string ((size_t) RemoteCommand::maxRequestBytes, 'a') + "\"]\n", ExitCode::usage,
          "longer than " },
        { "an unknown verb", "[\"frobnicate\"]\n", ExitCode::usage, "unknown command" },
        { "a verb for no held unit", "[\"list\"]\n", ExitCode::usage, "only get, set" },
        { "a value out of range", "[\"set\",\"gain_lo_left=99\"]\n", ExitCode::failed, "gain_lo_left" },
        { "a path for apply", "[\"apply\",\"/dev/stdin\"]\n", ExitCode::usage, "by content" },
        { "a document for another verb", "[\"set\",\"gain_lo_left=0\",\"--document\",\"<a/>\"]\n", ExitCode::usage, "goes with apply" },
        { "not a state document", "[\"apply\",\"--document\",\"<PRESET/>\"]\n", ExitCode::failed, "not a state document" },
        { "another unit", "[\"set\",\"gain_lo_left=0\",\"--unit\",\"TQ9C0002\"]\n", ExitCode::failed, "not TQ9C0002" },
    };

    // The whole state as text, so a change to any saved setting shows up.
    const auto before = savedState()->toString();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto text = fromClient<std::string> ([&] { return exchange (holder->getCommandSocket(), c.request); });
        const auto reply = RemoteCommand::decodeReply (juce::String::fromUTF8 (text.data(), (int) text.size()));

        // Even a request that cannot be read gets a well-formed reply; a connection closed without
        // one would fail here.
        ASSERT_TRUE (reply.has_value()) << text;
        EXPECT_EQ (reply->exitCode, c.exitCode);
        EXPECT_TRUE (reply->err.contains (c.reason)) << reply->err;
        EXPECT_TRUE (reply->out.isEmpty());
    }

    // Runs what is still waiting on the message thread, so a change posted after its reply is
    // caught as well.
    MessagePump::flush();
    EXPECT_EQ (savedState()->toString(), before);
    EXPECT_TRUE (writes().empty());
}

TEST_F (HeldUnitCommandsTest, presetCommandsShareTheHoldersOnePresetLog)
{
    for (int i = 0; i < 5; ++i)
    {
        // The name has a space; it travels as one word in the list, so it needs no quotes.
        const auto name = "take " + juce::String (i);
        ASSERT_EQ (send ({ "save-preset", name, "--channel", "left" }).exitCode, ExitCode::done);
        ASSERT_EQ (send ({ "load-preset", name, "--channel", "right" }).exitCode, ExitCode::done);
    }

    // Ten commands, one file: a log opened for each command would leave more.
    EXPECT_EQ (folders.logs.findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST_F (HeldUnitCommandsTest, theSocketGoesWithTheUnit)
{
    // Kept now, because the holder returns an empty file once the unit is gone.
    const auto socket = holder->getCommandSocket();
    EXPECT_EQ (socket, RemoteCommand::socketFor (serial, runtime));

    holder->controlThread.queueDisconnect();
    // The disconnect is queued, so wait until the socket has gone from the disk and the holder no
    // longer names it.
    ASSERT_TRUE (MessagePump::until ([&] { return ! socket.exists() && holder->getCommandSocket() == juce::File(); }));

    // A command then finds nobody listening, and opens the unit itself as before.
    EXPECT_EQ (fromClient<CommandClient::Answer> ([&] { return CommandClient::send (socket, { "get" }); }).status,
               CommandClient::Answer::Status::noHolder);
}

TEST_F (HeldUnitCommandsTest, aCommandTheHolderCouldNotRunInTimeIsRefusedAndNeverRunLater)
{
    // The holder's message thread is busy (a modal dialog, a slow host) for
    // longer than a command may take: the command is refused, and must not
    // change anything once the message thread is free again.
    const auto before = shown ("gain_lo_left");
    CommandClient::Answer answer;
    // A bare thread instead of send(), which would handle messages while it waits and so let the
    // command run.
    std::thread client ([&] { answer = CommandClient::send (holder->getCommandSocket(), { "set", "gain_lo_left=-3.5" }); });
    // Blocks the message thread until the client has its answer. The refusal therefore has to come
    // without that thread's help, or the join would not return.
    client.join();

    // The holder answered, late but by itself. With noHolder the command would go on to open a
    // unit that is still held.
    EXPECT_EQ (answer.status, CommandClient::Answer::Status::answered);
    EXPECT_EQ (answer.reply.exitCode, ExitCode::failed);

    // Gives a command left in the queue the chance to run; the gain and the unit must stay as they
    // were.
    MessagePump::runFor (200);
    EXPECT_EQ (shown ("gain_lo_left"), before);
    EXPECT_TRUE (writes().empty());
}
