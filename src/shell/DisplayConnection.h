#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

//==============================================================================
/**
    What the program does about the X display beyond what the framework does:
    it refuses to start without one, and when the connection is lost it saves
    the session and ends at once.

    Xlib reports a lost connection to its I/O error handler and ends the
    process with exit() as soon as that handler returns. The framework's own
    handler only stops the message loop and returns, so exit() then runs the
    static destructors while windows, peers and the framework's singletons
    still refer to the dead connection: the leak detectors report dozens of
    objects and a destructor calling into Xlib crashes. The handler installed
    here never returns: it saves, says why the program ends, and leaves with
    std::_Exit, which runs no destructors at all. Nothing is lost that an
    orderly shutdown would have kept: the session is on disk, the unit's lock
    ends with the process, and the X server cleans up after its clients.

    Linux and BSD only. There is at most one live instance.
*/
class DisplayConnection
{
public:
    /** The process's exit code after the display was lost. */
    static constexpr int lostDisplayExitCode = 1;

    /** Before the framework starts: a line saying why no display can be
        opened, or nothing when the one DISPLAY names answers. An unset or
        empty DISPLAY counts as none.

        The connection made to find out stays open until an instance is
        created, when the framework has its own: an X server with no client
        left resets itself, which would hold up the framework's connection
        for a tenth of a second or more.
    */
    static std::optional<juce::String> checkBeforeStart();

    /** Installs the handler for a lost connection, and closes the one
        checkBeforeStart opened. onLost runs in the handler, on the thread that
        noticed the loss, and must make no call to the window system. Create
        it after the first window: the framework installs its own handler as
        it opens the display, and would replace this one.
    */
    explicit DisplayConnection (std::function<void()> onLost);

    /** Puts the framework's handler back. */
    ~DisplayConnection();

private:
    std::function<void()> onLost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayConnection)
};
