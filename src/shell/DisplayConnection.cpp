#include "DisplayConnection.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <iostream>

namespace
{
    // Xlib's handler is a plain function: it reaches the one live instance's callback here.
    std::function<void()>* currentOnLost = nullptr;
    XIOErrorHandler frameworkHandler = nullptr;
    ::Display* startConnection = nullptr;

    juce::String programName()
    {
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName();
    }

    int handleLostConnection (::Display*)
    {
        if (currentOnLost != nullptr && *currentOnLost)
            (*currentOnLost)();

        std::cerr << programName() << ": lost the connection to the display; quitting" << std::endl;
        std::_Exit (DisplayConnection::lostDisplayExitCode);
    }
}

std::optional<juce::String> DisplayConnection::checkBeforeStart()
{
    const juce::String name (std::getenv ("DISPLAY"));

    // Left to itself the framework would try ":0.0", which may be somebody
    // else's screen or nothing at all.
    if (name.isEmpty())
        return programName() + ": cannot open the display: DISPLAY is not set";

    // The first Xlib call of a program whose threads use Xlib, as the
    // framework's would be otherwise.
    XInitThreads();
    jassert (startConnection == nullptr);

    // A second try, as the framework makes: a server that is resetting
    // itself (its last client has just left) may turn a connection away.
    for (int attempt = 0; attempt < 2 && startConnection == nullptr; ++attempt)
        startConnection = XOpenDisplay (name.toRawUTF8());

    if (startConnection == nullptr)
        return programName() + ": cannot open the display \"" + name + "\"";

    return std::nullopt;
}

DisplayConnection::DisplayConnection (std::function<void()> onLostToUse)
    : onLost (std::move (onLostToUse))
{
    jassert (currentOnLost == nullptr);
    currentOnLost = &onLost;
    frameworkHandler = XSetIOErrorHandler (handleLostConnection);

    if (startConnection != nullptr)
    {
        XCloseDisplay (startConnection);
        startConnection = nullptr;
    }
}

DisplayConnection::~DisplayConnection()
{
    XSetIOErrorHandler (frameworkHandler);
    frameworkHandler = nullptr;
    currentOnLost = nullptr;
}
