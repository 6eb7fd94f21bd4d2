// tq9-panel-flood: turns a virtual unit's front-panel controls through its
// control socket at a fixed rate, for the benchmark and soak scripts.
//   tq9-panel-flood --socket PATH [--unit SERIAL] [--rate PER_SECOND] [--seconds S] [--seed N]
// Each turn is a random channel control and a random device value; switches
// and buttons only ever go fully off or fully on, as on the real panel.
// Prints the number of turns made, the failures and the rate reached.
#include "ControlMap.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>

namespace
{
    bool execute (const std::string& socketPath, const std::string& line)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, socketPath.c_str(), sizeof (address.sun_path) - 1);
        const int connection = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (connection < 0)
            return false;

        std::string reply;

        if (::connect (connection, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
            && ::write (connection, line.data(), line.size()) == (ssize_t) line.size())
        {
            char buffer[256];

            for (ssize_t n; (n = ::read (connection, buffer, sizeof (buffer))) > 0;)
                reply.append (buffer, (size_t) n);
        }

        ::close (connection);
        return reply.rfind ("ok", 0) == 0;
    }
}

int main (int argc, char** argv)
{
    std::string socketPath = "/tmp/tq9-virtual-unit.sock", unit = "-";
    double rate = 1000.0, seconds = 10.0;
    unsigned long seed = 1;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i], value = argv[i + 1];

        if (option == "--socket")
            socketPath = value;
        else if (option == "--unit")
            unit = value;
        else if (option == "--rate")
            rate = std::max (1.0, std::atof (value.c_str()));
        else if (option == "--seconds")
            seconds = std::max (0.0, std::atof (value.c_str()));
        else if (option == "--seed")
            seed = std::strtoul (value.c_str(), nullptr, 10);
        else
        {
            std::fprintf (stderr, "tq9-panel-flood: unknown option %s\n", option.c_str());
            return 2;
        }
    }

    std::mt19937 random ((std::mt19937::result_type) seed);
    std::uniform_int_distribution<int> anyControl (0, ControlMap::numChannelControls - 1);
    std::uniform_int_distribution<int> anyValue (0, ControlMap::maxDeviceValue);

    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration<double> (1.0 / rate);
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (seconds));
    long turns = 0, failures = 0;

    for (auto next = start; next < end; next += std::chrono::duration_cast<Clock::duration> (period))
    {
        std::this_thread::sleep_until (next);
        const auto control = anyControl (random);
        const auto value = ControlMap::isSwitch (control) ? (random() % 2 == 0 ? 0 : ControlMap::maxDeviceValue) : anyValue (random);

        if (! execute (socketPath, "turn " + unit + " " + std::to_string (control) + " " + std::to_string (value) + "\n"))
            ++failures;

        ++turns;
    }

    const auto elapsed = std::chrono::duration<double> (Clock::now() - start).count();
    std::printf ("turns %ld failures %ld rate %.0f\n", turns, failures, elapsed > 0 ? (double) turns / elapsed : 0.0);
    return failures == 0 ? 0 : 1;
}
