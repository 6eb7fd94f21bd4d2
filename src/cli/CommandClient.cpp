#include "CommandClient.h"

#if JUCE_LINUX
 #include <poll.h>
 #include <sys/socket.h>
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
        ~Descriptor()
        {
            if (value >= 0)
                ::close (value);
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

    Descriptor connection { ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) };

    if (connection.value < 0
        || ::connect (connection.value, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        return {};

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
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
