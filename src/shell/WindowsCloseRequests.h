#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

//==============================================================================
/**
    Makes every request Windows sends to close the program end it in order,
    with the session saved.

    Windows asks a program to close with WM_CLOSE to its top-level windows
    (taskkill sends it to each of them) and, at the end of a session, with
    WM_QUERYENDSESSION and WM_ENDSESSION. The framework's hidden message
    window, which carries all of its messages to the message thread, passes
    WM_CLOSE on to the default handling, which destroys it: from then on
    nothing posted to the message thread is ever handled, the request to quit
    included, and the program runs on for good. Here that window's procedure
    is wrapped so that WM_CLOSE asks the application to quit instead, as the
    close button does. On that window and the main one, WM_QUERYENDSESSION is
    answered yes once the session is saved, and WM_ENDSESSION saves it and
    quits: Windows may end the process as soon as that has been handled. (The
    framework's other windows answer WM_QUERYENDSESSION by asking the
    application to quit, which saves at once on Windows too.)

    Windows only; at most one live instance, created and destroyed on the
    message thread while the main window is on the desktop.
*/
class WindowsCloseRequests
{
public:
    /** quit asks the application to quit, saveSession writes the session
        now; both run on the message thread. */
    WindowsCloseRequests (juce::Component& mainWindow, std::function<void()> quit, std::function<void()> saveSession);

    /** Gives both windows their own procedures back. */
    ~WindowsCloseRequests();

private:
    /** A window whose procedure is wrapped, and that procedure. */
    struct WrappedWindow
    {
        void* handle = nullptr;
        std::intptr_t ownProcedure = 0;
    };

    struct Procedure;

    static void wrap (WrappedWindow& window, void* handle);
    static void unwrap (WrappedWindow& window);

    std::function<void()> quit, saveSession;
    WrappedWindow messageWindow, mainWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowsCloseRequests)
};
