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

        void reset (int newValue)
        {
            if (value >= 0)
                ::close (value);

            value = newValue;
        }

        int value = -1;
    };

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
   #endif
}

CommandClient::Answer CommandClient::send (const juce::File& socket, const juce::StringArray& words, int timeoutMs)
{
   #if JUCE_LINUX
    const auto path = socket.getFullPathName();
    sockaddr_un address {};

    if (path.isEmpty() || path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return {};

    address.sun_family = AF_UNIX;
    path.copyToUTF8 (address.sun_path, sizeof (address.sun_path));

    // Only a socket of this user's own: a file of another user's in its
    // place, or a process of theirs answering, never gets the command.
    struct stat file {};

    if (::lstat (path.toRawUTF8(), &file) != 0)
        return {};

    if (file.st_uid != ::geteuid())
        return { Status::notOurs, {} };

    if (! S_ISSOCK (file.st_mode))
        return {};

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    Descriptor connection;

    // A full queue of connections is a holder busy with others' commands.
    for (;;)
    {
        connection.reset (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));

        if (connection.value < 0)
            return {};

        if (::connect (connection.value, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0)
            break;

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

        const auto sent = ::send (connection.value, data, remaining, MSG_NOSIGNAL);

        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return { Status::noAnswer, {} };

        if (sent > 0)
        {
            data += sent;
            remaining -= (size_t) sent;
        }
    }

    std::vector<char> reply;
    char chunk[4096];

    for (;;)
    {
        if (reply.size() > (size_t) RemoteCommand::maxReplyBytes || ! waitFor (connection.value, POLLIN, deadline))
            return { Status::noAnswer, {} };

        const auto received = ::recv (connection.value, chunk, sizeof (chunk), 0);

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
