#include "UnitClaim.h"

#include <mutex>
#include <set>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace
{
    struct ClaimedInProcess
    {
        std::mutex lock;
        std::set<juce::String> serials;
    };

    ClaimedInProcess& claimedInProcess()
    {
        static ClaimedInProcess claimed;
        return claimed;
    }

    enum class NodeLock { taken, busy, unavailable };

    NodeLock lockNode (const juce::String& nodePath, int& fd)
    {
       #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
        if (! nodePath.startsWithChar ('/'))
            return NodeLock::unavailable;

        // Without permission on the node the open of the unit fails too, and
        // says why.
        fd = ::open (nodePath.toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

        if (fd < 0)
            return NodeLock::unavailable;

        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            return NodeLock::taken;

        ::close (fd);
        fd = -1;
        return NodeLock::busy;
       #else
        juce::ignoreUnused (nodePath, fd);
        return NodeLock::unavailable;
       #endif
    }
}

UnitClaim::~UnitClaim()
{
    release();
}

bool UnitClaim::claim (const juce::String& serial, const juce::String& nodePath)
{
    release();

    if (serial.isEmpty())
        return false;

    auto& claimed = claimedInProcess();
    const std::lock_guard<std::mutex> guard (claimed.lock);

    if (claimed.serials.count (serial) != 0)
        return false;

    if (lockNode (nodePath, node) == NodeLock::busy)
        return false;

    claimed.serials.insert (serial);
    heldSerial = serial;
    return true;
}

void UnitClaim::release()
{
    if (! isHeld())
        return;

   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    if (node >= 0)
        ::close (node);
   #endif

    node = -1;

    auto& claimed = claimedInProcess();
    const std::lock_guard<std::mutex> guard (claimed.lock);
    claimed.serials.erase (heldSerial);
    heldSerial = {};
}
