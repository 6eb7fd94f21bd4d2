// The command socket: where it is, whose it is, when it exists, and who is
// answered; and the request's words through the codec.
#include "CommandClient.h"
#include "CommandServer.h"

#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    using Status = CommandClient::Answer::Status;

    bool eventually (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 500; ++i)
        {
            if (condition())
                return true;

            juce::Thread::sleep (10);
        }

        return false;
    }

    /** A socket file nobody listens on, as a holder that crashed leaves it. */
    void leaveStaleSocket (const juce::File& file)
    {
        const auto descriptor = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        file.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        ASSERT_EQ (::bind (descriptor, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        ::close (descriptor);
    }

    mode_t modeOf (const juce::File& file)
    {
        struct stat info {};
        ::lstat (file.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 0777;
    }

    class CommandServerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ASSERT_TRUE (runtime.createDirectory());
            ::chmod (runtime.getFullPathName().toRawUTF8(), S_IRWXU);
        }

        std::unique_ptr<CommandServer> makeServer (int allowedUserId = -1)
        {
            CommandServer::Options options;
            options.runtimeFolder = runtime;
            options.allowedUserId = allowedUserId;
            options.lookIntervalMs = 10;

            return std::make_unique<CommandServer> (
                [this] { const juce::ScopedLock lock (serialLock); return heldSerial; },
                [this] (const juce::StringArray& words, const juce::String& serial)
                {
                    ++handled;
                    return RemoteCommand::Reply { ExitCode::done, serial + ": " + words.joinIntoString ("|"), {} };
                },
                options);
        }

        void hold (const juce::String& serial)
        {
            const juce::ScopedLock lock (serialLock);
            heldSerial = serial;
        }

        ScratchFolders folders;
        juce::File runtime = folders.root.getChildFile ("run");
        juce::CriticalSection serialLock;
        juce::String heldSerial;
        std::atomic<int> handled { 0 };
    };
}

TEST_F (CommandServerTest, theSocketIsTheUsersAloneWhileTheUnitIsHeldAndReplacesAStaleOne)
{
    const auto socket = RemoteCommand::socketFor ("VU000001", runtime);
    leaveStaleSocket (socket);
    ASSERT_EQ (CommandClient::send (socket, { "get" }).status, Status::noHolder);

    auto server = makeServer();
    hold ("VU000001");
    ASSERT_TRUE (eventually ([&] { return server->getSocketFile() == socket; }));
    EXPECT_EQ (modeOf (socket), (mode_t) 0600);

    const auto answer = CommandClient::send (socket, { "set", "mode=Mid Side", "\"quoted\"\n" });
    ASSERT_EQ (answer.status, Status::answered);
    EXPECT_EQ (answer.reply.out, "VU000001: set|mode=Mid Side|\"quoted\"\n");

    hold ({});
    EXPECT_TRUE (eventually ([&] { return ! socket.exists() && server->getSocketFile() == juce::File(); }));

    hold ("VU000001");
    ASSERT_TRUE (eventually ([&] { return socket.exists(); }));
    server.reset();
    EXPECT_FALSE (socket.exists());
}

TEST_F (CommandServerTest, noSocketInAFolderOthersCanEnterOrOverAFileNotASocket)
{
    auto server = makeServer();
    const auto socket = RemoteCommand::socketFor ("VU000001", runtime);

    ::chmod (runtime.getFullPathName().toRawUTF8(), 0755);
    hold ("VU000001");
    juce::Thread::sleep (100);
    EXPECT_FALSE (socket.exists());

    hold ({});
    juce::Thread::sleep (100);
    ::chmod (runtime.getFullPathName().toRawUTF8(), S_IRWXU);
    ASSERT_TRUE (socket.replaceWithText ("notes"));
    hold ("VU000001");
    juce::Thread::sleep (100);
    EXPECT_EQ (socket.loadFileAsString(), "notes");
    EXPECT_EQ (server->getSocketFile(), juce::File());
}

TEST_F (CommandServerTest, aPeerOfAnotherUserIsClosedUnanswered)
{
    auto server = makeServer ((int) ::geteuid() + 1);
    hold ("VU000001");
    ASSERT_TRUE (eventually ([&] { return server->getSocketFile().exists(); }));

    EXPECT_EQ (CommandClient::send (server->getSocketFile(), { "set", "mode=Stereo" }).status, Status::noAnswer);
    EXPECT_EQ (handled.load(), 0);
}

TEST (RemoteCommand, wordsSurviveTheRequestAndSerialsMakeSafeNames)
{
    juce::StringArray words { "set", "mode=Mid Side", "a\"b\\c", "line\nbreak", "" };
    words.add (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9")));
    // Beyond the first 65536 characters, which JSON escapes as two halves.
    const juce::String drum (juce::CharPointer_UTF8 ("Kick \xf0\x9f\xa5\x81"));
    words.add (drum);
    const auto request = RemoteCommand::encodeRequest (words);
    EXPECT_EQ (request.indexOfChar ('\n'), request.length() - 1);

    const auto decoded = RemoteCommand::decodeRequest (request.toRawUTF8(), request.getNumBytesAsUTF8());
    ASSERT_TRUE (decoded.words.has_value()) << decoded.problem;
    EXPECT_EQ (*decoded.words, words);

    // Another client may send the halves escaped; they make the one character.
    const std::string escaped = "[\"Kick \\ud83e\\udd41\"]";
    const auto fromEscapes = RemoteCommand::decodeRequest (escaped.data(), escaped.size());
    ASSERT_TRUE (fromEscapes.words.has_value()) << fromEscapes.problem;
    EXPECT_EQ (*fromEscapes.words, juce::StringArray { drum });

    const RemoteCommand::Reply reply { ExitCode::failed, drum + "\n", "no preset \"" + drum + "\"\n" };
    const auto replyBack = RemoteCommand::decodeReply (RemoteCommand::encodeReply (reply));
    ASSERT_TRUE (replyBack.has_value());
    EXPECT_EQ (replyBack->exitCode, reply.exitCode);
    EXPECT_EQ (replyBack->out, reply.out);
    EXPECT_EQ (replyBack->err, reply.err);

    const juce::File folder ("/run/user/1000");
    EXPECT_EQ (RemoteCommand::socketFor ("VU000001", folder).getFileName(), "vostrel-tq9-VU000001.sock");
    EXPECT_EQ (RemoteCommand::socketFor (juce::CharPointer_UTF8 ("../a b/\xc3\xa9"), folder).getFileName(), "vostrel-tq9-___a_b__.sock");
    EXPECT_EQ (RemoteCommand::socketFor ("", folder), juce::File());
    EXPECT_EQ (RemoteCommand::socketFor ("VU000001", juce::File()), juce::File());
    EXPECT_EQ (RemoteCommand::socketFor ("VU000001", juce::File ("/" + juce::String::repeatedString ("d", 100))), juce::File());
}
