/*
 * Sets Xlib up for the whole process, with an error handler that prints and carries on.
 */
#include "HostDisplay.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <set>

namespace
{
    // Each kind of error is reported once; the missing atoms repeat with
    // every window.
    int reportXError (Display* display, XErrorEvent* event)
    {
        // Keyed by error and request code together, so the same error from another request is
        // still printed.
        static std::set<std::pair<int, int>> reported;

        if (reported.emplace (event->error_code, event->request_code).second)
        {
            char text[128] {};
            XGetErrorText (display, event->error_code, text, (int) sizeof (text));
            std::fprintf (stderr, "X error: %s (request %d); further ones of this kind not shown\n",
                          text, (int) event->request_code);
        }

        // Xlib ignores the value; returning at all lets the run continue.
        return 0;
    }
}

void HostDisplay::prepare()
{
    XInitThreads();
    XSetErrorHandler (reportXError);
}
