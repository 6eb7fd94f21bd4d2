// One unit, one writer: within the process by serial, across processes by a
// lock on the unit's node.
#include "UnitClaim.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    /** A file standing in for a unit's device node, removed with the test. */
    struct ScratchNode
    {
        ScratchNode() { file.replaceWithText ("node"); }
        ~ScratchNode() { file.deleteFile(); }

        juce::String path() const { return file.getFullPathName(); }

        juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tq9-node-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    };

    /** Another process that takes the node's lock and keeps it until told to end. */
    class OtherProcess
    {
    public:
        explicit OtherProcess (const juce::String& nodePath)
        {
            const auto path = nodePath.toStdString();

            if (::pipe (toParent) != 0 || ::pipe (toChild) != 0)
                return;

            pid = ::fork();

            if (pid == 0)
            {
                // Only calls that are safe after fork in a threaded process.
                const auto fd = ::open (path.c_str(), O_RDONLY);
                const char locked = (fd >= 0 && ::flock (fd, LOCK_EX) == 0) ? 'y' : 'n';
                (void) ! ::write (toParent[1], &locked, 1);
                char end;
                (void) ! ::read (toChild[0], &end, 1);
                ::_exit (0);
            }

            char locked = 'n';
            holdsLock = pid > 0 && ::read (toParent[0], &locked, 1) == 1 && locked == 'y';
        }

        ~OtherProcess() { end(); }

        void end()
        {
            if (pid <= 0)
                return;

            (void) ! ::write (toChild[1], "x", 1);
            ::waitpid (pid, nullptr, 0);
            pid = -1;

            for (auto fd : { toParent[0], toParent[1], toChild[0], toChild[1] })
                ::close (fd);
        }

        bool holdsLock = false;

    private:
        int toParent[2] { -1, -1 };
        int toChild[2] { -1, -1 };
        pid_t pid = -1;
    };

    /** Whether another process could take the node's lock right now. */
    bool anotherProcessCouldLock (const juce::String& nodePath)
    {
        const auto path = nodePath.toStdString();
        const auto pid = ::fork();

        if (pid == 0)
        {
            const auto fd = ::open (path.c_str(), O_RDONLY);
            ::_exit (fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }

        int status = 0;
        ::waitpid (pid, &status, 0);
        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }
}

TEST (UnitClaim, aUnitHasOneHolderInTheProcessUntilItIsGivenUp)
{
    // Units of the virtual bus have no node to lock.
    UnitClaim first, second, other;

    EXPECT_TRUE (first.claim ("TQ9A", "virtual:TQ9A"));
    EXPECT_FALSE (second.claim ("TQ9A", "virtual:TQ9A"));
    EXPECT_FALSE (second.isHeld());
    EXPECT_TRUE (other.claim ("TQ9B", "virtual:TQ9B"));

    first.release();
    EXPECT_TRUE (second.claim ("TQ9A", "virtual:TQ9A"));

    // Claiming another unit gives up the one held.
    EXPECT_TRUE (second.claim ("TQ9C", "virtual:TQ9C"));
    EXPECT_TRUE (first.claim ("TQ9A", "virtual:TQ9A"));

    EXPECT_FALSE (UnitClaim().claim ({}, {}));
}

TEST (UnitClaim, aClaimEndsWithItsHolder)
{
    {
        UnitClaim gone;
        ASSERT_TRUE (gone.claim ("TQ9A", "virtual:TQ9A"));
    }

    EXPECT_TRUE (UnitClaim().claim ("TQ9A", "virtual:TQ9A"));
}

TEST (UnitClaim, aUnitHeldByAnotherProcessIsRefusedUntilItLetsGo)
{
    ScratchNode node;
    OtherProcess other (node.path());
    ASSERT_TRUE (other.holdsLock);

    UnitClaim claim;
    EXPECT_FALSE (claim.claim ("TQ9A", node.path()));

    other.end();
    EXPECT_TRUE (claim.claim ("TQ9A", node.path()));
}

TEST (UnitClaim, aUnitHeldHereIsRefusedToOtherProcesses)
{
    ScratchNode node;
    UnitClaim claim;
    ASSERT_TRUE (claim.claim ("TQ9A", node.path()));
    EXPECT_FALSE (anotherProcessCouldLock (node.path()));

    claim.release();
    EXPECT_TRUE (anotherProcessCouldLock (node.path()));
}

TEST (UnitClaim, aUnitLockedByAnotherCopyOfTheCodeInTheProcessIsRefused)
{
    // A VST3 and an LV2 of the program in one host each have their own list
    // of claimed units; only the node's lock stands between them.
    ScratchNode node;
    const auto otherCopy = ::open (node.path().toRawUTF8(), O_RDONLY);
    ASSERT_EQ (::flock (otherCopy, LOCK_EX | LOCK_NB), 0);

    UnitClaim claim;
    EXPECT_FALSE (claim.claim ("TQ9A", node.path()));

    ::close (otherCopy);
    EXPECT_TRUE (claim.claim ("TQ9A", node.path()));
}

TEST (UnitClaim, aNodeThatCannotBeOpenedIsClaimedInTheProcessOnly)
{
    UnitClaim claim;
    EXPECT_TRUE (claim.claim ("TQ9A", "/nonexistent/hidraw9"));
    EXPECT_FALSE (UnitClaim().claim ("TQ9A", "/nonexistent/hidraw9"));
}
