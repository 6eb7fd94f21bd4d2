/*
 * Lets another process inspect and change the units of a VirtualHidBus through text commands. The
 * constructor opens the socket and starts one thread; run accepts clients one after another, and
 * serve reads a line, passes it to execute and sends back the text. execute keeps no state of its
 * own and needs no socket, so it can also be called directly. The changes it makes go through the
 * bus, whose lock keeps them apart from the program's own HID calls. If the socket cannot be set
 * up, no thread starts and isListening stays false.
 */
#include "ControlServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <iomanip>
#include <sstream>

namespace
{
    constexpr int maxDeviceValue = 40;

    // Base 0 lets stoi read the prefix: "0x1F" gives 31 and "010" gives 8. The whole text must be
    // used, so "12x" fails with 2 of 3 characters read, and the exceptions for no number or an
    // overflow become false too. result may already be overwritten when this returns false, so use
    // it only after true.
    bool parseInt (const std::string& text, int low, int high, int& result)
    {
        try
        {
            std::size_t used = 0;
            result = std::stoi (text, &used, 0);
            return used == text.size() && result >= low && result <= high;
        }
        catch (...)
        {
            return false;
        }
    }

    // Takes a name or its index: "stereo" and "1" both give 1.
    bool parseMode (const std::string& text, int& mode)
    {
        const char* names[] { "dual", "stereo", "midside" };

        for (int m = 0; m < 3; ++m)
        {
            if (text == names[m])
            {
                mode = m;
                return true;
            }
        }

        return parseInt (text, 0, 2, mode);
    }

    bool parseVersion (const std::string& text, std::array<std::uint8_t, 3>& version)
    {
        std::istringstream in (text);
        std::string part;

        for (auto& number : version)
        {
            int value = 0;

            if (! std::getline (in, part, '.') || ! parseInt (part, 0, 255, value))
                return false;

            number = (std::uint8_t) value;
        }

        return in.peek() == std::char_traits<char>::eof();
    }

    // Reads the unit's fields directly, so call it from inside withUnit, while the bus is locked.
    std::string describe (const VirtualUnit& unit)
    {
        std::ostringstream out;
        out << unit.serial << (unit.plugged ? " plugged" : " unplugged")
            << " firmware " << (int) unit.firmware[0] << "." << (int) unit.firmware[1] << "." << (int) unit.firmware[2]
            << " mode " << unit.mode << " brightness " << unit.brightness << "\n";
        return out.str();
    }
}

ControlServer::ControlServer (VirtualHidBus& busToUse, std::string path, std::uint16_t vendor)
    : bus (busToUse), socketPath (std::move (path)), vendorId (vendor)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;

    if (socketPath.size() >= sizeof (address.sun_path))
        return;

    std::strncpy (address.sun_path, socketPath.c_str(), sizeof (address.sun_path) - 1);
    ::unlink (socketPath.c_str());
    listenSocket = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (listenSocket < 0)
        return;

    // Owner only: whoever can connect turns the unit's panel. The socket's
    // folder is private as well wherever the program chooses it.
    if (::bind (listenSocket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || ::chmod (socketPath.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen (listenSocket, 4) != 0)
    {
        ::close (listenSocket);
        listenSocket = -1;
        return;
    }

    // Started last, once listenSocket has its final value, because run reads it without a lock.
    thread = std::thread ([this] { run(); });
}

ControlServer::~ControlServer()
{
    // The thread has to end before the socket is closed: run still polls that descriptor, and
    // serve still uses the bus.
    stopping = true;

    if (thread.joinable())
        thread.join();

    if (listenSocket >= 0)
    {
        ::close (listenSocket);
        ::unlink (socketPath.c_str());
    }
}

void ControlServer::run()
{
    while (! stopping)
    {
        pollfd request { listenSocket, POLLIN, 0 };

        // A short poll, so that the destructor never waits long for this thread.
        if (::poll (&request, 1, 100) <= 0)
            continue;

        const int connection = ::accept4 (listenSocket, nullptr, nullptr, SOCK_CLOEXEC);

        if (connection >= 0)
        {
            serve (connection);
            ::close (connection);
        }
    }
}

// Reads byte by byte up to a newline, 4096 characters, a closed connection or a second without
// data. What has arrived by then is executed even without a newline, so a client that sends
// nothing gets the "empty command" error.
void ControlServer::serve (int connection)
{
    std::string line;
    char c = 0;

    while (line.size() < 4096)
    {
        pollfd request { connection, POLLIN, 0 };

        if (::poll (&request, 1, 1000) <= 0 || ::read (connection, &c, 1) != 1 || c == '\n')
            break;

        line += c;
    }

    const auto reply = execute (bus, line, vendorId);

    // send may take only part of a long reply, so the loop goes on from the first unsent byte.
    for (std::size_t sent = 0; sent < reply.size();)
    {
        // A client gone before the reply must not end the program with SIGPIPE.
        const auto n = ::send (connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);

        if (n <= 0)
            break;

        sent += (std::size_t) n;
    }
}

std::string ControlServer::execute (VirtualHidBus& bus, const std::string& line, std::uint16_t vendorId)
{
    std::istringstream in (line);
    std::vector<std::string> words;

    for (std::string word; in >> word;)
        words.push_back (word);

    if (words.empty())
        return "error: empty command\n";

    const auto& verb = words[0];

    if (verb == "list")
    {
        std::string reply;

        // The bus is locked anew for each unit, not for the whole list: one removed in between is
        // left out, because withUnit then does not call the function.
        for (auto& serial : bus.getSerials())
            bus.withUnit (serial, [&reply] (VirtualUnit& unit) { reply += describe (unit); });

        return reply.empty() ? "no units\n" : reply;
    }

    if (words.size() < 2)
        return "error: " + verb + " needs a unit\n";

    auto serial = words[1];

    if (serial == "-")
    {
        const auto serials = bus.getSerials();

        if (serials.empty())
            return "error: no units\n";

        // From here on "-" has become a real serial, so the error texts name the unit that was
        // picked.
        serial = serials.front();
    }

    const auto arguments = words.size() - 2;
    std::string error;
    // Runs a change under the bus lock and turns a missing unit into the error reply. The
    // functions passed in must not call the bus themselves, since its mutex is not recursive.
    auto onUnit = [&] (const std::function<void (VirtualUnit&)>& fn)
    {
        return bus.withUnit (serial, fn) ? std::string ("ok\n") : "error: no unit " + serial + "\n";
    };

    if (verb == "add" && arguments == 0)
    {
        // A serial that exists already is left as it is by addUnit, and the reply is still "ok".
        bus.addUnit (serial, vendorId);
        return "ok\n";
    }

    if (verb == "plug" && arguments == 0)
        return bus.plug (serial) ? "ok\n" : "error: no unit " + serial + "\n";

    if (verb == "unplug" && arguments == 0)
        return bus.unplug (serial) ? "ok\n" : "error: no unit " + serial + "\n";

    if (verb == "turn" && arguments == 2)
    {
        int control = 0, value = 0;

        if (! parseInt (words[2], 0, 33, control) || ! parseInt (words[3], 0, maxDeviceValue, value))
            return "error: turn needs a control 0 to 33 and a value 0 to 40\n";

        return onUnit ([=] (VirtualUnit& unit) { unit.turnControl (control, value); });
    }

    if (verb == "press" && arguments == 1)
    {
        int mode = 0;

        if (! parseMode (words[2], mode))
            return "error: press needs dual, stereo or midside\n";

        return onUnit ([=] (VirtualUnit& unit) { unit.pressModeButton (mode); });
    }

    if (verb == "firmware" && arguments == 1)
    {
        std::array<std::uint8_t, 3> version {};

        if (! parseVersion (words[2], version))
            return "error: firmware needs MAJOR.MINOR.PATCH\n";

        return onUnit ([=] (VirtualUnit& unit) { unit.firmware = version; });
    }

    if (verb == "fault" && arguments == 2)
    {
        const auto on = words[3] == "on";

        if (! on && words[3] != "off")
            return "error: fault needs on or off\n";

        // Each word is mapped to a pointer to a member of Faults, so one lambda can set whichever
        // flag was named. A new fault needs an entry here and its name in the error text below.
        const std::map<std::string, bool VirtualUnit::Faults::*> faults {
            { "open", &VirtualUnit::Faults::openFails },
            { "write", &VirtualUnit::Faults::writesFail },
            { "read", &VirtualUnit::Faults::readsFail },
            { "silent", &VirtualUnit::Faults::silent },
            { "vanish", &VirtualUnit::Faults::vanishWhileReading },
        };

        auto found = faults.find (words[2]);

        if (found == faults.end())
            return "error: faults are open, write, read, silent and vanish\n";

        return onUnit ([member = found->second, on] (VirtualUnit& unit) { unit.faults.*member = on; });
    }

    if (verb == "record" && arguments == 0)
    {
        std::ostringstream out;
        const auto found = bus.withUnit (serial, [&out] (VirtualUnit& unit)
        {
            for (auto& report : unit.record)
            {
                // Times count from the oldest report still in the record, so the first line shows
                // 0.0 ms, and after "clear" the count starts again from the next report. front()
                // is valid because the loop body runs only when there is a report.
                const auto ms = std::chrono::duration<double, std::milli> (report.time - unit.record.front().time).count();
                out << std::fixed << std::setprecision (1) << std::setw (10) << ms << " ms ";

                for (auto byte : report.bytes)
                    out << " " << (int) byte;

                out << "\n";
            }
        });

        if (! found)
            return "error: no unit " + serial + "\n";

        return out.str().empty() ? "no reports\n" : out.str();
    }

    if (verb == "clear" && arguments == 0)
        return onUnit ([] (VirtualUnit& unit) { unit.record.clear(); });

    if (verb == "state" && arguments == 0)
    {
        std::ostringstream out;
        const auto found = bus.withUnit (serial, [&out] (VirtualUnit& unit)
        {
            out << describe (unit) << "values";

            for (auto value : unit.deviceValues)
                out << " " << (int) value;

            out << "\n";
        });

        return found ? out.str() : "error: no unit " + serial + "\n";
    }

    // A known command with the wrong number of arguments also ends here, since each branch checks
    // the count: "turn A 3" has two arguments after the verb, not three.
    return "error: unknown command: " + line + "\n";
}
