// A lock shared by every copy of our code in the process. Two instances with
// one name stand for two copies (each opens the file for itself, as each
// plug-in module's copy does); tests/link/HidModulesTest.cpp loads real
// modules.
#include "ProcessWideLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** A runtime folder and a temporary folder of the test's own, set in the
        environment for the test's length.
    */
    class ProcessWideLockTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Saved before useFolders overwrites them. A variable that was not set gets no entry,
            // which tells TearDown to unset it instead of leaving it empty.
            for (auto* name : { "XDG_RUNTIME_DIR", "TMPDIR" })
                if (const auto* value = std::getenv (name))
                    saved[name] = value;

            ASSERT_TRUE (scratch.createDirectory());
            // Mode 0700 matters: a runtime folder that others may enter is passed over for the
            // temporary one, as theFolderFollowsWhatTheSystemOffers checks.
            ASSERT_EQ (::mkdir (runtime.getFullPathName().toRawUTF8(), 0700), 0);
            ASSERT_EQ (::mkdir (temporary.getFullPathName().toRawUTF8(), 0700), 0);
            useFolders (runtime, temporary);
        }

        void TearDown() override
        {
            for (auto* name : { "XDG_RUNTIME_DIR", "TMPDIR" })
            {
                if (auto found = saved.find (name); found != saved.end())
                    ::setenv (name, found->second.c_str(), 1);
                else
                    ::unsetenv (name);
            }

            scratch.deleteRecursively();
        }

        // Changes the environment of the whole process, so it is called before the locks that are
        // to use the folders are made.
        static void useFolders (const juce::File& runtimeFolder, const juce::File& temporaryFolder)
        {
            ::setenv ("XDG_RUNTIME_DIR", runtimeFolder.getFullPathName().toRawUTF8(), 1);
            ::setenv ("TMPDIR", temporaryFolder.getFullPathName().toRawUTF8(), 1);
        }

        // Lists folders as well as files, but only one level deep, so a subfolder left behind also
        // counts as a leftover.
        static juce::StringArray filesIn (const juce::File& folder)
        {
            juce::StringArray names;

            for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
                names.add (file.getFileName());

            return names;
        }

        // The process number is part of the name, so copies in one process meet at one file while
        // other processes use their own. In process 1234 the lock "test" has
        // vostrel-tq9-test-1234.lock.
        static juce::String ownFileName (const juce::String& lockName)
        {
            return "vostrel-tq9-" + lockName + "-" + juce::String ((int) ::getpid()) + ".lock";
        }

        /** Whether another thread could take the lock now. */
        static bool takenElsewhere (const ProcessWideLock& lock)
        {
            // launch::async forces a real second thread; a deferred call would run inside get, on
            // the calling thread, which may be the one holding the lock.
            return std::async (std::launch::async, [&lock]
            {
                const auto taken = lock.tryEnter();

                // Released on the thread that took it, so asking leaves the lock as it was.
                if (taken)
                    lock.exit();

                return taken;
            }).get();
        }

        // Worked out when the fixture is constructed, before SetUp redirects TMPDIR. The random
        // part keeps runs at the same time apart. It has to be declared before runtime and
        // temporary, which are built from it.
        juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("tq9-lock-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        juce::File runtime = scratch.getChildFile ("run");
        juce::File temporary = scratch.getChildFile ("tmp");
        std::map<std::string, std::string> saved;
    };
}

TEST_F (ProcessWideLockTest, twoCopiesExcludeEachOtherAndThreadsOfOneCopyToo)
{
    const ProcessWideLock first { "test" }, second { "test" };
    // Checked first, because two instances that could not share a file would not exclude each
    // other, and the expectations below would mean nothing.
    ASSERT_TRUE (first.isSharedAcrossCopies());
    ASSERT_TRUE (second.isSharedAcrossCopies());

    first.enter();
    // Tried on the thread that already holds first: between copies the instance counts, not the
    // thread.
    EXPECT_FALSE (second.tryEnter());
    EXPECT_FALSE (takenElsewhere (first));
    first.exit();

    ASSERT_TRUE (second.tryEnter());
    EXPECT_FALSE (first.tryEnter());
    second.exit();

    EXPECT_TRUE (takenElsewhere (first));
    EXPECT_TRUE (takenElsewhere (second));
}

TEST_F (ProcessWideLockTest, locksOfOtherNamesAreIndependent)
{
    const ProcessWideLock first { "test" }, other { "other" };

    first.enter();
    EXPECT_TRUE (takenElsewhere (other));
    first.exit();
}

TEST_F (ProcessWideLockTest, theLastCopyToGoRemovesTheFileAndALaterOneSharesANewOne)
{
    // Optionals, so that each copy can be ended at a chosen point while the other lives on.
    std::optional<ProcessWideLock> first, second;
    first.emplace ("test");
    second.emplace ("test");
    EXPECT_EQ (filesIn (runtime), juce::StringArray (ownFileName ("test")));

    first.reset();
    EXPECT_EQ (filesIn (runtime), juce::StringArray (ownFileName ("test")));

    second.reset();
    EXPECT_TRUE (filesIn (runtime).isEmpty());

    // Made after the file has gone, so these two must come together at a newly created one.
    const ProcessWideLock third { "test" }, fourth { "test" };
    third.enter();
    EXPECT_FALSE (fourth.tryEnter());
    third.exit();
}

TEST_F (ProcessWideLockTest, aFileNobodyHoldsIsRemovedAndOneHeldIsKept)
{
    // The numbers stand where a process number goes in the name. Only the lock's name sets the
    // third file apart: nobody holds it either, yet it must survive.
    const auto ended = runtime.getChildFile ("vostrel-tq9-test-2147483001.lock");
    const auto running = runtime.getChildFile ("vostrel-tq9-test-2147483002.lock");
    const auto unrelated = runtime.getChildFile ("vostrel-tq9-other-2147483003.lock");

    for (const auto& file : { ended, running, unrelated })
        ASSERT_TRUE (file.replaceWithText ({}));

    // Held the way a running process's copy holds its file: present.
    const auto held = ::open (running.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
    // Zeroed because open file description locks require l_pid to be 0. Such a lock belongs to
    // this open of the file, so it conflicts with one tried through another open even in the same
    // process; an ordinary fcntl lock would not.
    struct flock present {};
    present.l_type = F_RDLCK;
    present.l_whence = SEEK_SET;
    // Byte 1 alone is locked, and for reading, so several holders can be present together. The
    // file is empty, but a lock may lie beyond its end.
    present.l_start = 1;
    present.l_len = 1;
    ASSERT_EQ (::fcntl (held, F_OFD_SETLK, &present), 0);

    {
        // Making the lock is what clears out old files, so the results are checked while it is
        // still alive.
        const ProcessWideLock lock { "test" };
        EXPECT_FALSE (ended.exists());
        EXPECT_TRUE (running.exists());
        EXPECT_TRUE (unrelated.exists());
    }

    ::close (held);
}

TEST_F (ProcessWideLockTest, theFolderFollowsWhatTheSystemOffers)
{
    const auto uid = juce::String ((int) ::getuid());

    struct Case
    {
        const char* what;
        mode_t runtimeMode;
        bool temporaryExists;
        /** Where the file goes, under the scratch folder; empty when nowhere. */
        juce::String folder;
    };

    // The second case has a usable temporary folder, where the lock makes a subfolder named after
    // the user. In the third that folder's parent is missing too, so no file can be placed and the
    // lock works within one copy only.
    const Case cases[] {
        { "a private runtime folder", 0700, true, "run" },
        { "a runtime folder others may enter", 0755, true, "tmp/vostrel-tq9-" + uid },
        { "neither", 0755, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_EQ (::chmod (runtime.getFullPathName().toRawUTF8(), c.runtimeMode), 0);
        useFolders (runtime, c.temporaryExists ? temporary : scratch.getChildFile ("missing/tmp"));

        {
            const ProcessWideLock lock { "test" };
            EXPECT_EQ (lock.isSharedAcrossCopies(), c.folder.isNotEmpty());

            if (c.folder.isNotEmpty())
            {
                EXPECT_EQ (filesIn (scratch.getChildFile (c.folder)), juce::StringArray (ownFileName ("test")));
            }

            // Within the copy it holds in any case.
            lock.enter();
            EXPECT_FALSE (takenElsewhere (lock));
            lock.exit();
        }

        // Checked after the lock has gone. An empty temporary folder means that the subfolder made
        // in the second case was removed along with its file.
        EXPECT_TRUE (filesIn (runtime).isEmpty());
        EXPECT_TRUE (filesIn (temporary).isEmpty());
    }
}
