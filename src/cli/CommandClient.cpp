/*
 * Sends one request over a Unix domain socket to a process of the same user and reads one reply,
 * on Linux only. The path is checked first, then a non-blocking connection is made, then the
 * peer's user is compared, and only after that do bytes go out. A single deadline bounds
 * connecting, writing and reading together. The status tells the caller whether it may carry the
 * command out itself: CommandExecutor does so on noHolder alone, so a failure once connected never
 * reports that.
 */
#include "CommandClient.h"

#if JUCE_LINUX
 #include <poll.h>
 #include <sys/socket.h>
 #include <sys/stat.h>
 #include <sys/un.h>
 #include <unistd.h>
#endif

namespace
{
    using Answer = CommandClient::Answer;
    using Status = Answer::Status;

   #if JUCE_LINUX
    /** Closes the socket as the exchange ends, however it ends. */
    struct Descriptor
    {
        ~Descriptor() { reset (-1); }

        // Closes the old descriptor first; with none held it makes no system call, so the errno
        // connectTo left is still there for the caller to test.
        void reset (int newValue)
        {
            if (value >= 0)
                ::close (value);

            value = newValue;
        }

        int value = -1;
    };

    // The deadline is absolute, so an interrupted poll resumes with only the time left. An error
    // or hang-up also counts as ready, and the send or recv that follows reports it.
    bool waitFor (int descriptor, short events, juce::uint32 deadline)
    {
        for (;;)
        {
            const auto now = juce::Time::getMillisecondCounter();

            if (now >= deadline)
                return false;

            pollfd entry { descriptor, events, 0 };
            const auto ready = ::poll (&entry, 1, (int) (deadline - now));

            if (ready > 0)
                return true;

            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    /** Fills in the socket's address; nothing when it is a socket of this
        user's own, otherwise what a command sent there gets. */
    std::optional<Status> addressOf (const juce::File& socket, sockaddr_un& address)
    {
        const auto path = socket.getFullPathName();

        // The path needs room for its terminating zero: with a 108-byte sun_path, 107 bytes fit
        // and 108 are refused.
        if (path.isEmpty() || path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
            return Status::noHolder;

        address.sun_family = AF_UNIX;
        path.copyToUTF8 (address.sun_path, sizeof (address.sun_path));

        // Only a socket of this user's own: a file of another user's in its
        // place, or a process of theirs answering, never gets the command.
        struct stat file {};

        // lstat judges a symbolic link itself, not its target, so a link never passes as a socket.
        if (::lstat (path.toRawUTF8(), &file) != 0)
            return Status::noHolder;

        if (file.st_uid != ::geteuid())
            return Status::notOurs;

        if (! S_ISSOCK (file.st_mode))
            return Status::noHolder;

        return std::nullopt;
    }

    /** A connection to the address, not waiting; -1 with errno when there is none. */
    int connectTo (const sockaddr_un& address)
    {
        // Without SOCK_NONBLOCK a full queue would block connect; with it, connect fails at once
        // with EAGAIN, which both callers test for.
        const auto connection = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

        if (connection >= 0 && ::connect (connection, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        {
            // close may overwrite errno, which the callers read.
            const auto error = errno;
            ::close (connection);
            errno = error;
            return -1;
        }

        return connection;
    }
   #endif
}

bool CommandClient::hasHolder (const juce::File& socket)
{
   #if JUCE_LINUX
    sockaddr_un address {};

    if (addressOf (socket, address).has_value())
        return false;

    Descriptor connection;
    connection.reset (connectTo (address));

    // A full queue of connections is a holder busy with other commands.
    if (connection.value < 0)
        return errno == EAGAIN;

    ucred peer {};
    socklen_t peerSize = sizeof (peer);
    return ::getsockopt (connection.value, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 && peer.uid == ::geteuid();
   #else
    juce::ignoreUnused (socket);
    return false;
   #endif
}

CommandClient::Answer CommandClient::send (const juce::File& socket, const juce::StringArray& words, int timeoutMs)
{
   #if JUCE_LINUX
    sockaddr_un address {};

    if (const auto refused = addressOf (socket, address))
        return { *refused, {} };

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    Descriptor connection;

    // A full queue of connections is a holder busy with others' commands.
    for (;;)
    {
        connection.reset (connectTo (address));

        if (connection.value >= 0)
            break;

        // Nobody accepted, for instance because the socket file outlived its process: the default
        // Answer says noHolder.
        if (errno != EAGAIN)
            return {};

        if (juce::Time::getMillisecondCounter() >= deadline)
            return { Status::noAnswer, {} };

        juce::Thread::sleep (10);
    }

    ucred peer {};
    socklen_t peerSize = sizeof (peer);

    if (::getsockopt (connection.value, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != ::geteuid())
        return { Status::notOurs, {} };

    const auto request = RemoteCommand::encodeRequest (words);
    const auto* data = request.toRawUTF8();
    auto remaining = request.getNumBytesAsUTF8();

    while (remaining > 0)
    {
        if (! waitFor (connection.value, POLLOUT, deadline))
            return { Status::noAnswer, {} };

        // MSG_NOSIGNAL turns a closed peer into an error here; otherwise SIGPIPE could end the
        // program.
        const auto sent = ::send (connection.value, data, remaining, MSG_NOSIGNAL);

        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return { Status::noAnswer, {} };

        if (sent > 0)
        {
            // A send may take only part: of 10000 bytes with 4096 taken, 5904 remain for the next
            // pass.
            data += sent;
            remaining -= (size_t) sent;
        }
    }

    std::vector<char> reply;
    char chunk[4096];

    for (;;)
    {
        // The size is tested before each read, so the buffer exceeds the limit by at most one
        // chunk.
        if (reply.size() > (size_t) RemoteCommand::maxReplyBytes || ! waitFor (connection.value, POLLIN, deadline))
            return { Status::noAnswer, {} };

        const auto received = ::recv (connection.value, chunk, sizeof (chunk), 0);

        // The peer closing its end marks the reply complete.
        if (received == 0)
            break;

        if (received < 0)
        {
            if (errno == EAGAIN || errno == EINTR)
                continue;

            return { Status::noAnswer, {} };
        }

        reply.insert (reply.end(), chunk, chunk + received);
    }

    // Checked on the whole reply, since a chunk may end inside a multi-byte character.
    if (! juce::CharPointer_UTF8::isValidString (reply.data(), (int) reply.size()))
        return { Status::noAnswer, {} };

    if (auto decoded = RemoteCommand::decodeReply (juce::String::fromUTF8 (reply.data(), (int) reply.size())))
        return { Status::answered, std::move (*decoded) };

    return { Status::noAnswer, {} };
   #else
    juce::ignoreUnused (socket, words, timeoutMs);
    return {};
   #endif
}
