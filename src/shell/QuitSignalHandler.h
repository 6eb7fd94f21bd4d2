#pragma once

#include <juce_events/juce_events.h>

//==============================================================================
/**
    Turns SIGTERM, SIGINT and SIGHUP (the terminal it was started from closed)
    into a call on the message thread, so that a program ended by a signal
    still shuts down in order and saves its settings.

    The handler only writes a byte to a pipe; the event loop reads the pipe and
    runs the callback. There is at most one live instance.

    On Windows it does nothing: a request to quit arrives there as a window
    message, which WindowsCloseRequests turns into the same shutdown.
*/
class QuitSignalHandler
{
public:
    explicit QuitSignalHandler (std::function<void()> onQuitRequested);
    ~QuitSignalHandler();

private:
    void drainAndNotify();

    std::function<void()> onQuit;
    int pipeEnds[2] { -1, -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignalHandler)
};
