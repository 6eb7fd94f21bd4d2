/*
 * Tests the text commands that operate the virtual units, first by calling execute directly, then
 * through a Unix socket with a running link attached. The second test follows a turn from the
 * socket through the unit and the link to the parameter, and reads back what the link wrote.
 */
#include "ControlServer.h"
#include "LinkTestFixture.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    using ControlServerTest = LinkTest;

    std::string ask (const std::string& path, const std::string& line)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The last byte is left out of the copy and stays zero from the initialisation, which
        // terminates the path.
        std::strncpy (address.sun_path, path.c_str(), sizeof (address.sun_path) - 1);
        const int connection = ::socket (AF_UNIX, SOCK_STREAM, 0);

        if (::connect (connection, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        {
            ::close (connection);
            // Returned as text, so the caller's comparison fails and shows it.
            return "no connection";
        }

        const auto request = line + "\n";
        EXPECT_EQ (::write (connection, request.data(), request.size()), (ssize_t) request.size());

        std::string reply;
        char buffer[256];

        // Reads until the server closes the connection; a server that kept it open would block the
        // test here.
        for (ssize_t n; (n = ::read (connection, buffer, sizeof (buffer))) > 0;)
            reply.append (buffer, (size_t) n);

        ::close (connection);
        return reply;
    }
}

TEST_F (ControlServerTest, commandsDriveTheUnits)
{
    struct Case
    {
        const char* line;
        bool ok;
    };

    // The rows share one bus, so order matters: TQ9B0002 must be added before it is unplugged and
    // plugged.
    const Case cases[] {
        { "turn - 4 22", true }, { "turn TQ9A0001 33 0", true }, { "turn - 34 1", false }, { "turn - 4 41", false },
        { "turn - x 1", false }, { "turn NOPE 4 1", false }, { "press - midside", true }, { "press - 3", false },
        { "firmware - 0.2.9", true }, { "firmware - 0.2", false }, { "firmware - 0.2.9.1", false },
        { "fault - silent on", true }, { "fault - nothing on", false }, { "fault - read maybe", false },
        { "add TQ9B0002", true }, { "unplug TQ9B0002", true }, { "plug TQ9B0002", true }, { "plug NOPE", false },
        { "", false }, { "dance -", false }, { "turn", false },
    };

    for (auto& c : cases)
    {
        const auto reply = ControlServer::execute (bus, c.line, HidDevice::defaultVendorId);
        EXPECT_EQ (reply.rfind ("error:", 0) != 0, c.ok) << c.line << ": " << reply;
    }

    bus.withUnit (serial, [] (VirtualUnit& unit)
    {
        // The later "turn - 4 41" was refused and must not have replaced the 22.
        EXPECT_EQ (unit.deviceValues[4], 22);
        EXPECT_EQ (unit.mode, 2);
        EXPECT_EQ (unit.firmware, (std::array<std::uint8_t, 3> { 0, 2, 9 }));
        EXPECT_TRUE (unit.faults.silent);
    });

    EXPECT_NE (ControlServer::execute (bus, "list", 0).find ("TQ9B0002 plugged"), std::string::npos);
}

TEST_F (ControlServerTest, aProgramWithTheUnitReactsToTheConsoleTool)
{
    // The name is of a file that does not exist yet, as binding a socket requires.
    const auto path = juce::File::createTempFile ("sock").getFullPathName().toStdString();
    ControlServer server (bus, path, HidDevice::defaultVendorId);
    ASSERT_TRUE (server.isListening());

    auto& thread = startLink();
    thread.refreshDeviceList();
    thread.queueConnect (nameOf (serial));
    ASSERT_TRUE (waitUntilIdle());

    EXPECT_EQ (ask (path, "turn - 3 30"), "ok\n");
    // Control 3 at step 30 is -10 + 30 * 0.5 = 5. The link runs on its own thread, so the value is
    // waited for.
    EXPECT_TRUE (pumpUntil ([this] { return realValue ("gain_lo_left") == 5.0f; }));

    const auto record = ask (path, "record -");
    EXPECT_NE (record.find (" 2 255 238\n"), std::string::npos) << record;
    EXPECT_NE (record.find (" 2 255 255\n"), std::string::npos) << record;
}
