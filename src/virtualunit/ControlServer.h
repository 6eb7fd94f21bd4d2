#pragma once

#include "VirtualHidBus.h"

#include <atomic>
#include <string>
#include <thread>

//==============================================================================
/**
    Drives the virtual bus of a program started with the preloaded virtual
    unit: listens on a Unix socket for one command line per connection and
    answers with text. The console tool tq9-unit is its client.

    Commands (SERIAL "-" is the first unit):
        list
        add SERIAL | plug SERIAL | unplug SERIAL
        turn SERIAL CONTROL VALUE       a front-panel control moves (0 to 33)
        press SERIAL MODE               0 Dual Mono, 1 Stereo, 2 Mid Side
        firmware SERIAL MAJOR.MINOR.PATCH
        fault SERIAL open|write|read|silent|vanish on|off
        record SERIAL | clear SERIAL | state SERIAL
*/
class ControlServer
{
public:
    ControlServer (VirtualHidBus& bus, std::string socketPath, std::uint16_t vendorId);
    ~ControlServer();

    /** Carries out one command line; the reply starts with "error:" on failure. */
    static std::string execute (VirtualHidBus& bus, const std::string& line, std::uint16_t vendorId);

    bool isListening() const noexcept { return listenSocket >= 0; }

private:
    void run();
    void serve (int connection);

    VirtualHidBus& bus;
    const std::string socketPath;
    const std::uint16_t vendorId;
    int listenSocket = -1;
    std::atomic<bool> stopping { false };
    std::thread thread;
};
