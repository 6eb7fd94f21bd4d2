// Loaded with LD_PRELOAD into the real program, this library answers the
// program's hidapi calls with virtual units and, from the first call on,
// listens for the console tool. TQ9_VIRTUAL_UNITS names the units (comma-separated serials, default
// VU000001); TQ9_VIRTUAL_UNIT_SOCKET the socket (default
// /tmp/tq9-virtual-unit.sock).
#include "ControlServer.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace
{
    constexpr std::uint16_t vendorId = TQ9_VENDOR_ID;

    std::string fromEnvironment (const char* name, const char* fallback)
    {
        const char* value = std::getenv (name);
        return value != nullptr && *value != 0 ? value : fallback;
    }

    struct PreloadedUnits
    {
        PreloadedUnits()
        {
            auto& bus = VirtualHidBus::instance();
            std::istringstream serials (fromEnvironment ("TQ9_VIRTUAL_UNITS", "VU000001"));

            for (std::string serial; std::getline (serials, serial, ',');)
                if (! serial.empty())
                    bus.addUnit (serial, vendorId);

            const auto path = fromEnvironment ("TQ9_VIRTUAL_UNIT_SOCKET", "/tmp/tq9-virtual-unit.sock");
            server = std::make_unique<ControlServer> (bus, path, vendorId);

            if (server->isListening())
                std::fprintf (stderr, "virtual unit: listening on %s\n", path.c_str());
            else
                std::fprintf (stderr, "virtual unit: cannot listen on %s\n", path.c_str());
        }

        std::unique_ptr<ControlServer> server;
    };
}

extern "C" void tq9VirtualUnitFirstUse()
{
    // The bus first, so that it outlives the server that drives it.
    VirtualHidBus::instance();
    static std::once_flag once;
    static std::unique_ptr<PreloadedUnits> units;
    std::call_once (once, [] { units = std::make_unique<PreloadedUnits>(); });
}
