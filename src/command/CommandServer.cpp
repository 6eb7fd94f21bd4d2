/*
 * Answers commands over a Unix domain socket for whichever unit is held at the moment. The
 * server's thread loops in run, asks for the held serial, changes the socket through listenFor and
 * stopListening when the serial changes, and hands accepted connections to a thread pool. There
 * answer checks the peer, reads one request, has the handler carry it out and passes the result to
 * sendReply. The listener, its serial and its inode belong to the server's thread, while
 * socketFile is shared under socketLock. Off Linux no thread is started.
 */
#include "CommandServer.h"

#include <atomic>

#if JUCE_LINUX
 #include <fcntl.h>
 #include <poll.h>
 #include <sys/socket.h>
 #include <sys/stat.h>
 #include <sys/un.h>
 #include <unistd.h>
#endif

CommandServer::CommandServer (std::function<juce::String()> heldSerialToUse, Handler handlerToUse, Options optionsToUse)
    : juce::Thread ("Command server"),
      heldSerial (std::move (heldSerialToUse)),
      handler (std::move (handlerToUse)),
      options (std::move (optionsToUse))
{
   #if JUCE_LINUX
    int wake[2];

    // Without the pipe the thread is not started, so no socket is made.
    if (pipe2 (wake, O_CLOEXEC | O_NONBLOCK) == 0)
    {
        wakeReader = wake[0];
        wakeWriter = wake[1];
        startThread();
    }
   #endif
}

CommandServer::~CommandServer()
{
   #if JUCE_LINUX
    signalThreadShouldExit();

    if (wakeWriter >= 0)
    {
        // The byte is never read back, so the pipe stays readable and ends the poll of every
        // waiting thread, not just the first. The exit flag is set before it, so a thread woken by
        // it finds the flag.
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write (wakeWriter, &byte, 1);
    }

    // Every wait the threads make is bounded and a handler gives up as the server ends.
    waitForThreadToExit (-1);
    // Comes after the thread has ended, since until then run could still add jobs. The pipe is
    // closed last because the jobs poll its reading end in waitFor.
    connections.removeAllJobs (true, -1);

    for (auto descriptor : { wakeReader, wakeWriter })
        if (descriptor >= 0)
            ::close (descriptor);
   #endif
}

juce::File CommandServer::getSocketFile() const
{
    const juce::ScopedLock lock (socketLock);
    return socketFile;
}

#if JUCE_LINUX

void CommandServer::run()
{
    while (! threadShouldExit())
    {
        const auto serial = heldSerial();

        if (serial != listeningSerial)
            listenFor (serial);

        pollfd descriptors[] { { wakeReader, POLLIN, 0 }, { listener, POLLIN, 0 } };

        // A negative descriptor is left out: without a socket only the wake and the timeout count.
        if (::poll (descriptors, 2, options.lookIntervalMs) > 0 && (descriptors[1].revents & POLLIN) != 0)
        {
            // Non-blocking has to be asked for again here, since an accepted socket does not
            // inherit it from the listener.
            const auto connection = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);

            if (connection >= 0)
            {
                // The job takes its own copy of the serial, since the server's thread may turn to
                // another unit while the job waits or runs.
                connections.addJob ([this, connection, serial = listeningSerial,
                                     acceptedAt = juce::Time::getMillisecondCounter()]
                {
                    answer (connection, serial, acceptedAt);
                    ::close (connection);
                });
            }
        }
    }

    stopListening();
}

void CommandServer::listenFor (const juce::String& serial)
{
    stopListening();
    // Set after stopListening, which clears it, and before anything can fail. A unit whose socket
    // cannot be made is therefore not tried again at each look, only after the serial has changed.
    listeningSerial = serial;

    const auto socket = RemoteCommand::socketFor (serial, options.runtimeFolder);

    // A unit given up ends here: its serial is empty, and the old socket is already gone.
    if (socket == juce::File())
        return;

    // Only a folder of the user's own that nobody else can enter.
    struct stat folder {};

    // lstat does not follow a link, so a symbolic link to a folder is refused too. The mask keeps
    // the bits of group and others: 0700 leaves 0 and passes, 0750 leaves 050 and is refused.
    if (::lstat (options.runtimeFolder.getFullPathName().toRawUTF8(), &folder) != 0 || ! S_ISDIR (folder.st_mode)
        || folder.st_uid != ::geteuid() || (folder.st_mode & 077) != 0)
        return;

    // Made under a name of its own and renamed into place once it listens,
    // so that the socket's name never stands for a socket nobody answers yet.
    static std::atomic<int> madeSockets { 0 };
    const auto path = socket.getFullPathName();
    const auto madePath = options.runtimeFolder.getChildFile (".vostrel-tq9-" + juce::String (::getpid()) + "-"
                                                              + juce::String (++madeSockets) + ".new").getFullPathName();
    sockaddr_un address {};

    // socketFor measured only the final path, so this one needs its own check. The terminating
    // zero must fit as well.
    if (madePath.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return;

    address.sun_family = AF_UNIX;
    madePath.copyToUTF8 (address.sun_path, sizeof (address.sun_path));

    const auto descriptor = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

    if (descriptor < 0)
        return;

    // bind fails on a name that exists, such as one left by an earlier process with the same
    // number, so the name is cleared first.
    struct stat made {};
    ::unlink (madePath.toRawUTF8());

    if (::bind (descriptor, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (descriptor);
        return;
    }

    // Clients that come at once wait in the listening queue, each answered in turn.
    if (::chmod (madePath.toRawUTF8(), S_IRUSR | S_IWUSR) != 0 || ::listen (descriptor, SOMAXCONN) != 0
        || ::lstat (madePath.toRawUTF8(), &made) != 0 || isTakenByAnother (socket)
        || ::rename (madePath.toRawUTF8(), path.toRawUTF8()) != 0)
    {
        ::close (descriptor);
        ::unlink (madePath.toRawUTF8());
        return;
    }

    listener = descriptor;
    // A rename keeps the inode, so the number read under the temporary name also identifies the
    // file under its final one.
    socketInode = (juce::uint64) made.st_ino;

    const juce::ScopedLock lock (socketLock);
    socketFile = socket;
}

// Asked just before the rename, which would replace a file of that name without a word. A trial
// connection tells a live socket from an abandoned one, and when no probe can be made the name
// counts as taken.
bool CommandServer::isTakenByAnother (const juce::File& socket)
{
    const auto path = socket.getFullPathName();
    struct stat existing {};

    if (::lstat (path.toRawUTF8(), &existing) != 0)
        return false;

    // Anything else by that name is not ours to replace.
    if (! S_ISSOCK (existing.st_mode))
        return true;

    // A socket somebody answers on is another holder's, perhaps of another
    // unit whose serial once made the same name; one nobody answers is what a
    // crashed holder left, and is replaced.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    path.copyToUTF8 (address.sun_path, sizeof (address.sun_path));
    const auto probe = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);

    if (probe < 0)
        return true;

    // EAGAIN means the listener's queue is full, so somebody does listen there. The result is
    // worked out before close, which may change errno.
    const auto answered = ::connect (probe, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0
                       || errno == EAGAIN;
    ::close (probe);
    return answered;
}

void CommandServer::stopListening()
{
    listeningSerial.clear();

    if (listener < 0)
        return;

    ::close (listener);
    listener = -1;

    juce::File socket;

    {
        const juce::ScopedLock lock (socketLock);
        std::swap (socket, socketFile);
    }

    // Removed only while it is still the one made here.
    struct stat current {};
    const auto path = socket.getFullPathName().toRawUTF8();

    if (::lstat (path, &current) == 0 && (juce::uint64) current.st_ino == socketInode)
        ::unlink (path);
}

// Returns true for any event on the descriptor, errors and hang-ups included, so that the caller's
// recv or send reports them. A wake alone leaves the first revents at 0, and the next turn finds
// the exit flag. The time left is worked out anew each turn: with a deadline of 5000, a turn at
// 3200 polls for 1800 ms.
bool CommandServer::waitFor (int descriptor, short events, juce::uint32 deadline) const
{
    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline || threadShouldExit())
            return false;

        pollfd descriptors[] { { descriptor, events, 0 }, { wakeReader, POLLIN, 0 } };
        const auto ready = ::poll (descriptors, 2, (int) (deadline - now));

        if (ready > 0 && descriptors[0].revents != 0)
            return true;

        if (ready < 0 && errno != EINTR)
            return false;
    }
}

void CommandServer::answer (int connection, const juce::String& serial, juce::uint32 acceptedAt)
{
    ucred peer {};
    socklen_t peerSize = sizeof (peer);
    const auto allowed = options.allowedUserId >= 0 ? (uid_t) options.allowedUserId : ::geteuid();

    if (::getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != allowed)
        return;

    // One deadline covers the whole request, so a client that sends a byte at a time gains nothing
    // by it.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) options.transferTimeoutMs;
    std::vector<char> request;
    char chunk[4096];

    // Up to the newline or the end, and never more than one byte past the limit.
    while (request.empty() || request.back() != '\n')
    {
        if (request.size() > (size_t) RemoteCommand::maxRequestBytes)
            return sendReply (connection, RemoteCommand::refusal (ExitCode::usage, "the request is longer than "
                                                                                   + juce::String (RemoteCommand::maxRequestBytes) + " bytes"));

        if (! waitFor (connection, POLLIN, deadline))
            return sendReply (connection, RemoteCommand::refusal (ExitCode::usage, "the request did not arrive in time"));

        // The limit is 6 * 16384 + 4096 = 102400 bytes. After 25 full chunks the next read asks
        // for 1 byte, which makes 102401: the check above refuses that, or decodeRequest does if
        // the byte is a newline.
        const auto wanted = juce::jmin (sizeof (chunk), (size_t) RemoteCommand::maxRequestBytes + 1 - request.size());
        const auto received = ::recv (connection, chunk, wanted, 0);

        if (received == 0)
            break;

        if (received < 0)
        {
            if (errno == EAGAIN || errno == EINTR)
                continue;

            return;
        }

        const char* end = chunk + received;
        const char* newline = std::find (static_cast<const char*> (chunk), end, '\n');
        // Bytes after the newline are dropped, as a connection carries one request.
        request.insert (request.end(), static_cast<const char*> (chunk), newline == end ? end : newline + 1);
    }

    const auto decoded = RemoteCommand::decodeRequest (request.data(), request.size());

    if (! decoded.words.has_value())
        return sendReply (connection, RemoteCommand::refusal (ExitCode::usage, decoded.problem));

    // A client that gave up waiting has told its user that nothing was done.
    // (One that only ended its request, keeping the reply's way open, waits still.)
    pollfd hangUp { connection, 0, 0 };

    // Hang-ups and errors are reported without being asked for, and a timeout of 0 only looks.
    if (::poll (&hangUp, 1, 0) > 0 && (hangUp.revents & (POLLHUP | POLLERR)) != 0)
        return;

    // Accepted at 50000 and ready here at 53000, a command has until 60000, so 7000 ms are left.
    sendReply (connection, handler (*decoded.words, serial, acceptedAt + (juce::uint32) RemoteCommand::commandTimeoutMs));
}

void CommandServer::sendReply (int connection, const RemoteCommand::Reply& reply)
{
    const auto text = RemoteCommand::encodeReply (reply);
    const auto* data = text.toRawUTF8();
    auto remaining = text.getNumBytesAsUTF8();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) options.transferTimeoutMs;

    while (remaining > 0 && waitFor (connection, POLLOUT, deadline))
    {
        // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE, which by
        // default ends the process.
        const auto sent = ::send (connection, data, remaining, MSG_NOSIGNAL);

        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return;

        if (sent > 0)
        {
            data += sent;
            remaining -= (size_t) sent;
        }
    }
}

#else

void CommandServer::run() {}
void CommandServer::listenFor (const juce::String&) {}
void CommandServer::stopListening() {}
bool CommandServer::isTakenByAnother (const juce::File&) { return true; }
void CommandServer::answer (int, const juce::String&, juce::uint32) {}
bool CommandServer::waitFor (int, short, juce::uint32) const { return false; }
void CommandServer::sendReply (int, const RemoteCommand::Reply&) {}

#endif
