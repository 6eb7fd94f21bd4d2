// The command socket: where it is, whose it is, when it exists, and who is
// answered; and the request's words through the codec.
#include "CommandClient.h"
#include "CommandServer.h"

#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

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

        std::unique_ptr<CommandServer> makeServer (int allowedUserId = -1, const juce::String& name = {},
                                                   int handlingMs = 0, CommandServer::Options options = {})
        {
            options.runtimeFolder = runtime;
            options.allowedUserId = allowedUserId;
            options.lookIntervalMs = 10;

            return std::make_unique<CommandServer> (
                [this] { const juce::ScopedLock lock (serialLock); return heldSerial; },
                [this, name, handlingMs] (const juce::StringArray& words, const juce::String& serial, juce::uint32)
                {
                    ++handled;
                    juce::Thread::sleep (handlingMs);
                    return RemoteCommand::Reply { ExitCode::done, name + serial + ": " + words.joinIntoString ("|"), {} };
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

    // The longest document apply takes fits a request, even one of nothing
    // but characters the request escapes.
    const auto document = juce::String::repeatedString ("\r\n\t", RemoteCommand::maxDocumentBytes / 3);
    const auto applying = RemoteCommand::encodeRequest ({ "apply", "--document", document, "--unit", juce::String::repeatedString ("V", 64) });
    EXPECT_LE (applying.getNumBytesAsUTF8(), (size_t) RemoteCommand::maxRequestBytes);
    const auto applied = RemoteCommand::decodeRequest (applying.toRawUTF8(), applying.getNumBytesAsUTF8());
    ASSERT_TRUE (applied.words.has_value()) << applied.problem;
    EXPECT_EQ ((*applied.words)[2], document);

    const juce::File folder ("/run/user/1000");
    EXPECT_EQ (RemoteCommand::socketFor ("VU000001", folder).getFileName(), "vostrel-tq9-VU000001.sock");
    EXPECT_EQ (RemoteCommand::socketFor (juce::CharPointer_UTF8 ("../a b/\xc3\xa9"), folder).getFileName(),
               "vostrel-tq9-_2e_2e_2fa_20b_2f_c3_a9.sock");
    // Serials that differ only where a character is escaped keep their own sockets.
    EXPECT_NE (RemoteCommand::socketFor ("VU.00001", folder), RemoteCommand::socketFor ("VU_00001", folder));
    EXPECT_EQ (RemoteCommand::socketFor ("", folder), juce::File());
    EXPECT_EQ (RemoteCommand::socketFor ("VU000001", juce::File()), juce::File());
    EXPECT_EQ (RemoteCommand::socketFor ("VU000001", juce::File ("/" + juce::String::repeatedString ("d", 100))), juce::File());
}

TEST_F (CommandServerTest, clientsThatComeAtOnceAreEachAnswered)
{
    // Each takes a while, as a command with writes to the unit does, so the
    // others arrive while one is carried out.
    auto server = makeServer (-1, {}, 20);
    hold ("VU000001");
    ASSERT_TRUE (eventually ([&] { return server->getSocketFile().exists(); }));

    constexpr int clients = 20;
    std::vector<CommandClient::Answer> answers (clients);
    std::vector<std::thread> threads;

    for (int i = 0; i < clients; ++i)
        threads.emplace_back ([&, i] { answers[(size_t) i] = CommandClient::send (server->getSocketFile(), { "set", juce::String (i) }); });

    for (auto& thread : threads)
        thread.join();

    for (int i = 0; i < clients; ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_EQ (answers[(size_t) i].status, Status::answered);
        EXPECT_EQ (answers[(size_t) i].reply.out, "VU000001: set|" + juce::String (i));
    }

    EXPECT_EQ (handled.load(), clients);
}

TEST_F (CommandServerTest, connectionsSlowToSendHoldUpNobodyAndAClientThatLeftIsNotAnswered)
{
    // The server waits long for a request, as it may for a slow client.
    CommandServer::Options options;
    options.transferTimeoutMs = 30000;
    options.connectionsAtOnce = 4;
    auto server = makeServer (-1, {}, 300, options);
    hold ("VU000001");
    ASSERT_TRUE (eventually ([&] { return server->getSocketFile().exists(); }));

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    server->getSocketFile().getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));

    const auto connectRaw = [&address]
    {
        const auto descriptor = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ (::connect (descriptor, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
        return descriptor;
    };

    // Three connections that send nothing, then a command: it is answered
    // long before the server would give up on them.
    std::vector<int> idle;

    for (int i = 0; i < 3; ++i)
        idle.push_back (connectRaw());

    const auto answer = CommandClient::send (server->getSocketFile(), { "get" }, 10000);
    EXPECT_EQ (answer.status, Status::answered);

    for (auto descriptor : idle)
        ::close (descriptor);

    // A request whose client left before its turn came is dropped: its user
    // was told that nothing was done.
    const auto before = handled.load();
    std::vector<std::thread> busy;

    for (int i = 0; i < options.connectionsAtOnce; ++i)
        busy.emplace_back ([&] { CommandClient::send (server->getSocketFile(), { "set", "busy" }); });

    ASSERT_TRUE (eventually ([&] { return handled.load() == before + options.connectionsAtOnce; }));
    const auto leaving = connectRaw();
    const auto request = RemoteCommand::encodeRequest ({ "set", "left" });
    ASSERT_EQ (::send (leaving, request.toRawUTF8(), request.getNumBytesAsUTF8(), MSG_NOSIGNAL), (ssize_t) request.getNumBytesAsUTF8());
    ::close (leaving);

    for (auto& thread : busy)
        thread.join();

    juce::Thread::sleep (200);
    EXPECT_EQ (handled.load(), before + options.connectionsAtOnce);
}

TEST_F (CommandServerTest, aSocketAnotherHolderAnswersOnIsLeftToIt)
{
    auto first = makeServer (-1, "first ");
    hold ("VU000001");
    ASSERT_TRUE (eventually ([&] { return first->getSocketFile().exists(); }));

    // A second holder of a unit by that name (a virtual one, or a claim kept
    // within its process only) must not take the first one's commands.
    auto second = makeServer (-1, "second ");
    juce::Thread::sleep (100);
    EXPECT_EQ (second->getSocketFile(), juce::File());

    const auto answer = CommandClient::send (first->getSocketFile(), { "get" });
    ASSERT_EQ (answer.status, Status::answered);
    EXPECT_EQ (answer.reply.out, "first VU000001: get");

    second.reset();
    EXPECT_EQ (CommandClient::send (first->getSocketFile(), { "get" }).reply.out, "first VU000001: get");
}

TEST_F (CommandServerTest, aSocketOfAnotherUserNeverGetsTheCommand)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making another user's socket needs root";

    constexpr uid_t stranger = 65534;

    // A file of theirs where the holder's socket would be.
    const auto placed = RemoteCommand::socketFor ("VU000001", runtime);
    leaveStaleSocket (placed);
    ASSERT_EQ (::lchown (placed.getFullPathName().toRawUTF8(), stranger, stranger), 0);
    EXPECT_EQ (CommandClient::send (placed, { "set", "mode=Stereo" }).status, Status::notOurs);

    // A process of theirs listening on a file that is this user's.
    const auto shared = folders.root.getChildFile ("shared");
    ASSERT_TRUE (shared.createDirectory());
    ::chmod (shared.getFullPathName().toRawUTF8(), 0777);
    const auto socket = shared.getChildFile ("listener.sock");
    int received[2];
    ASSERT_EQ (::pipe (received), 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    socket.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
    const auto child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        // Nothing but system calls in the child of a process with threads,
        // and never for long.
        ::alarm (10);
        const auto listener = ::socket (AF_UNIX, SOCK_STREAM, 0);

        if (::setgid (stranger) != 0 || ::setuid (stranger) != 0
            || ::bind (listener, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0
            || ::listen (listener, 4) != 0)
            ::_exit (1);

        const auto connection = ::accept (listener, nullptr, nullptr);
        char chunk[256];
        const auto count = connection >= 0 ? ::recv (connection, chunk, sizeof (chunk), 0) : -1;
        [[maybe_unused]] const auto written = ::write (received[1], &count, sizeof (count));
        ::_exit (0);
    }

    ASSERT_TRUE (eventually ([&] { return socket.exists(); }));
    ASSERT_EQ (::lchown (socket.getFullPathName().toRawUTF8(), ::geteuid(), ::getegid()), 0);
    EXPECT_EQ (CommandClient::send (socket, { "set", "mode=Stereo" }).status, Status::notOurs);

    ssize_t count = -1;
    ASSERT_EQ (::read (received[0], &count, sizeof (count)), (ssize_t) sizeof (count));
    EXPECT_EQ (count, 0) << "the request reached another user's process";
    ::waitpid (child, nullptr, 0);
    ::close (received[0]);
    ::close (received[1]);
}
