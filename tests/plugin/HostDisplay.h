#pragma once

//==============================================================================
/**
    What a DAW does first with the display: Xlib for several threads (the
    plug-ins draw from their own), and X errors reported rather than fatal.
    The framework does both only for an application of its own, and without
    a window manager Xvfb lacks atoms its windows name, which Xlib's own
    handler would end the run for, in the middle of the plug-in's threads.
*/
namespace HostDisplay
{
    /** Before anything opens the display. */
    void prepare();
}
