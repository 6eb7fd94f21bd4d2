/*
 * Carries a quit signal through a pipe from the handler, where few calls are allowed, to the event
 * loop. The constructor readies the pipe and its callback before it installs the handler, and the
 * destructor undoes this starting with the signals. Outside Linux and BSD the callback is only
 * stored.
 */
#include "QuitSignalHandler.h"

#if JUCE_LINUX || JUCE_BSD
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>

namespace
{
    constexpr int handledSignals[] { SIGTERM, SIGINT, SIGHUP };

    // Written by the signal handler, so it must be a plain lock-free value.
    volatile std::sig_atomic_t writeEnd = -1;

    void onSignal (int)
    {
        // write may change errno, which the interrupted code may be about to read.
        const auto savedErrno = errno;
        const char byte = 1;

        if (writeEnd >= 0)
            [[maybe_unused]] const auto written = ::write (writeEnd, &byte, 1);

        errno = savedErrno;
    }
}

QuitSignalHandler::QuitSignalHandler (std::function<void()> onQuitRequested)
    : onQuit (std::move (onQuitRequested))
{
    if (::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    writeEnd = pipeEnds[1];
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int) { drainAndNotify(); });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (auto signalNumber : handledSignals)
        ::sigaction (signalNumber, &action, nullptr);
}

QuitSignalHandler::~QuitSignalHandler()
{
    if (pipeEnds[0] < 0)
        return;

    // The default actions come back first, so that no later signal starts onSignal while the pipe
    // is closing.
    for (auto signalNumber : handledSignals)
        ::signal (signalNumber, SIG_DFL);

    writeEnd = -1;
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
}

void QuitSignalHandler::drainAndNotify()
{
    char buffer[16];

    // Several signals may have left several bytes: emptying the non-blocking pipe turns them into
    // one call.
    while (::read (pipeEnds[0], buffer, sizeof (buffer)) > 0)
    {
    }

    if (onQuit != nullptr)
        onQuit();
}

#else

QuitSignalHandler::QuitSignalHandler (std::function<void()> onQuitRequested)
    : onQuit (std::move (onQuitRequested))
{
}

QuitSignalHandler::~QuitSignalHandler() = default;

#endif
