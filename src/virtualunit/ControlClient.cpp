/*
 * Exchanges one line for one reply over a Unix socket, with a new connection for each call. The
 * request ends with a newline, and the reply ends when the server closes its side, so it needs no
 * length or end mark. The calling thread blocks until then.
 */
#include "ControlClient.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace
{
    // A connected socket, or -1; closed by the caller.
    int connectTo (const std::string& socketPath)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;

        // strncpy needs room for the closing zero: with the 108 bytes Linux gives sun_path, 107
        // characters is the longest path accepted.
        if (socketPath.empty() || socketPath.size() >= sizeof (address.sun_path))
            return -1;

        std::strncpy (address.sun_path, socketPath.c_str(), sizeof (address.sun_path) - 1);
        const int connection = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

        if (connection >= 0 && ::connect (connection, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        {
            ::close (connection);
            return -1;
        }

        return connection;
    }
}

std::string ControlClient::demoSocketPath()
{
    const char* folder = std::getenv ("XDG_RUNTIME_DIR");

    if (folder == nullptr || folder[0] != '/')
        return {};

    return std::string (folder) + "/vostrel-tq9-control-demo.sock";
}

bool ControlClient::request (const std::string& socketPath, const std::string& line, std::string& reply)
{
    reply.clear();
    const int connection = connectTo (socketPath);

    if (connection < 0)
        return false;

    const auto request = line + "\n";
    auto sent = ::send (connection, request.data(), request.size(), MSG_NOSIGNAL) == (ssize_t) request.size();
    char buffer[4096];

    // A read error makes the result false but leaves in reply what had already arrived, so a
    // caller must check the result before using the text.
    for (ssize_t n; sent && (n = ::read (connection, buffer, sizeof (buffer))) != 0;)
    {
        if (n < 0)
            sent = false;
        else
            reply.append (buffer, (size_t) n);
    }

    ::close (connection);
    return sent;
}

bool ControlClient::isListening (const std::string& socketPath)
{
    const int connection = connectTo (socketPath);

    if (connection < 0)
        return false;

    ::close (connection);
    return true;
}
