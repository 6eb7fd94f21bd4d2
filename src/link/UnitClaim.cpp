#include "UnitClaim.h"

#include "SerialName.h"

#include <mutex>
#include <set>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

#if JUCE_WINDOWS
 #include <thread>
 #include <windows.h>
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

    enum class CrossProcessLock { taken, busy, unavailable };

   #if ! JUCE_WINDOWS
    CrossProcessLock lockNode (const juce::String& nodePath, int& fd)
    {
       #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
        if (! nodePath.startsWithChar ('/'))
            return CrossProcessLock::unavailable;

        // Without permission on the node the open of the unit fails too, and
        // says why.
        fd = ::open (nodePath.toRawUTF8(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

        if (fd < 0)
            return CrossProcessLock::unavailable;

        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            return CrossProcessLock::taken;

        ::close (fd);
        fd = -1;
        return CrossProcessLock::busy;
       #else
        juce::ignoreUnused (nodePath, fd);
        return CrossProcessLock::unavailable;
       #endif
    }
   #endif
}

#if JUCE_WINDOWS
//==============================================================================
/** The unit's named mutex, taken and held by a thread of its own: a mutex
    belongs to the thread that took it, and a link may give its unit up on
    another thread than the one that claimed it. */
class UnitClaim::NamedMutexHold
{
public:
    explicit NamedMutexHold (const juce::String& serial)
        : holder ([this, name = nameFor (serial)] { hold (name); })
    {
        decided.wait();
    }

    ~NamedMutexHold()
    {
        released.signal();
        holder.join();
    }

    CrossProcessLock getResult() const noexcept { return result; }

private:
    static juce::String nameFor (const juce::String& serial)
    {
        return "Local\\vostrel-tq9-unit-" + SerialName::escaped (serial);
    }

    void hold (const juce::String& name)
    {
        // A name the system refuses (far too long) leaves the claim within the process.
        const auto mutex = CreateMutexW (nullptr, FALSE, name.toWideCharPointer());

        if (mutex == nullptr)
        {
            result = CrossProcessLock::unavailable;
            decided.signal();
            return;
        }

        // Abandoned: its holder ended without giving the unit up, and it is ours now.
        const auto waited = WaitForSingleObject (mutex, 0);
        const auto taken = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        result = taken ? CrossProcessLock::taken : CrossProcessLock::busy;
        decided.signal();

        if (taken)
        {
            released.wait();
            ReleaseMutex (mutex);
        }

        CloseHandle (mutex);
    }

    CrossProcessLock result = CrossProcessLock::unavailable;
    juce::WaitableEvent decided, released;
    std::thread holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NamedMutexHold)
};
#endif

// Here, where the Windows hold is a complete type.
UnitClaim::UnitClaim() = default;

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

   #if JUCE_WINDOWS
    juce::ignoreUnused (nodePath);
    auto hold = std::make_unique<NamedMutexHold> (serial);

    if (hold->getResult() == CrossProcessLock::busy)
        return false;

    namedMutex = std::move (hold);
   #else
    if (lockNode (nodePath, node) == CrossProcessLock::busy)
        return false;
   #endif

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

   #if JUCE_WINDOWS
    namedMutex = nullptr;
   #endif

    auto& claimed = claimedInProcess();
    const std::lock_guard<std::mutex> guard (claimed.lock);
    claimed.serials.erase (heldSerial);
    heldSerial = {};
}
