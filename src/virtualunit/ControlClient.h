#pragma once

#include <string>

//==============================================================================
/**
    The other end of a ControlServer's socket: sends one command line and
    reads the reply. The console tool and the demo's panel command use it.
*/
class ControlClient
{
public:
    /** The socket the program's demo listens on: vostrel-tq9-control-demo.sock
        in $XDG_RUNTIME_DIR, which only its user may enter. Empty when that is
        unset or not an absolute path, so that the demo never falls back to a
        folder others share.
    */
    static std::string demoSocketPath();

    /** Sends the line and puts the whole reply into reply; false when nothing
        listens at the path or the exchange broke off.
    */
    static bool request (const std::string& socketPath, const std::string& line, std::string& reply);

    /** Whether a server answers at the path. */
    static bool isListening (const std::string& socketPath);

private:
    ControlClient() = delete;
};
