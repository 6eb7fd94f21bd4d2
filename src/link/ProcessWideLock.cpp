#include "ProcessWideLock.h"

#if JUCE_LINUX
 #include <cerrno>
 #include <cstring>
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>

namespace
{
    // Two bytes of the file carry two locks: one is held while the lock is,
    // the other is read-locked by every copy that has the file open, so that
    // a copy that can write-lock it knows it is the last.
    constexpr off_t heldByte = 0;
    constexpr off_t presentByte = 1;

    // Locks on an open file description, not on the process: they hold
    // between two descriptors of one process, and never between threads
    // sharing one.
    bool lockByte (int fd, off_t byte, short type, bool wait)
    {
        struct flock region {};
        region.l_type = type;
        region.l_whence = SEEK_SET;
        region.l_start = byte;
        region.l_len = 1;

        for (;;)
        {
            if (::fcntl (fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &region) == 0)
                return true;

            if (errno != EINTR)
                return false;
        }
    }

    juce::String environment (const char* name)
    {
        const auto* value = ::getenv (name);
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    }

    /** A folder that only this user can enter, not reached through a link. */
    bool isPrivateFolder (const juce::String& folder)
    {
        struct stat info {};
        return folder.startsWithChar ('/') && ::lstat (folder.toRawUTF8(), &info) == 0
            && S_ISDIR (info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
    }

    /** Whether the path still names the file open on fd: the last copy to let
        go of a file removes it, perhaps between another's open and lock.
    */
    bool isNamedBy (int fd, const juce::String& path)
    {
        struct stat opened {}, named {};
        return ::fstat (fd, &opened) == 0 && ::lstat (path.toRawUTF8(), &named) == 0
            && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }

    /** Opens the file and marks this copy present; -1 with problem set when it cannot. */
    int openPresent (const juce::String& folder, bool makeFolder, const juce::String& path, juce::String& problem)
    {
        // Each turn but the last follows a removal by a copy or process that
        // let go at that moment; more than a few in a row do not happen.
        for (int turn = 0; turn < 16; ++turn)
        {
            if (makeFolder)
                ::mkdir (folder.toRawUTF8(), 0700);

            if (! isPrivateFolder (folder))
            {
                problem = folder + " is not a folder of this user's alone";
                return -1;
            }

            const auto fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

            // The folder made here goes with the last file in it, perhaps just now.
            if (fd < 0 && errno == ENOENT && makeFolder)
                continue;

            if (fd < 0)
            {
                problem = std::strerror (errno);
                return -1;
            }

            if (! lockByte (fd, presentByte, F_RDLCK, true))
            {
                problem = std::strerror (errno);

                // A file system without such locks: no copy can use the file.
                if (errno == EINVAL)
                    ::unlink (path.toRawUTF8());

                ::close (fd);
                return -1;
            }

            if (isNamedBy (fd, path))
                return fd;

            ::close (fd);
        }

        problem = "it was removed again and again";
        return -1;
    }

    /** Removes the file behind fd if no copy has it open; fd stays open. */
    void removeIfLast (int fd, const juce::String& path)
    {
        // Holding the write lock, no copy can mark itself present in the file
        // before it has gone, and then it sees that it has and opens a new one.
        if (lockByte (fd, presentByte, F_WRLCK, false) && isNamedBy (fd, path))
            ::unlink (path.toRawUTF8());
    }

    /** Removes the files that processes which ended without letting go left behind. */
    void removeLeftovers (const juce::String& folder, const juce::String& prefix, const juce::String& ownPath)
    {
        auto* listing = ::opendir (folder.toRawUTF8());

        if (listing == nullptr)
            return;

        while (const auto* entry = ::readdir (listing))
        {
            const auto name = juce::String::fromUTF8 (entry->d_name);
            const auto path = folder + "/" + name;

            if (! name.startsWith (prefix) || ! name.endsWith (".lock") || path == ownPath)
                continue;

            const auto fd = ::open (path.toRawUTF8(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);

            if (fd >= 0)
            {
                removeIfLast (fd, path);
                ::close (fd);
            }
        }

        ::closedir (listing);
    }
}
#endif

ProcessWideLock::ProcessWideLock (const juce::String& name)
{
   #if JUCE_LINUX
    openedBy = (int) ::getpid();

    auto folder = environment ("XDG_RUNTIME_DIR");

    if (! isPrivateFolder (folder))
    {
        auto temporary = environment ("TMPDIR");

        if (! temporary.startsWithChar ('/'))
            temporary = "/tmp";

        folder = temporary + "/vostrel-tq9-" + juce::String ((int) ::getuid());
        madeFolder = folder;
    }

    const auto prefix = "vostrel-tq9-" + name + "-";
    path = folder + "/" + prefix + juce::String (openedBy) + ".lock";

    juce::String problem;
    file = openPresent (folder, madeFolder.isNotEmpty(), path, problem);

    if (file >= 0)
        removeLeftovers (folder, prefix, path);
    else
        juce::Logger::writeToLog ("Cannot use the lock file " + path + " (" + problem + "): the lock \""
                                  + name + "\" holds within this module only");
   #else
    juce::ignoreUnused (name);
   #endif
}

ProcessWideLock::~ProcessWideLock()
{
   #if JUCE_LINUX
    if (file < 0)
        return;

    // A child forked from this process shares the descriptor, and the file
    // belongs to the parent.
    if ((int) ::getpid() == openedBy)
    {
        removeIfLast (file, path);

        // Fails while other processes keep files there, as it should.
        if (madeFolder.isNotEmpty())
            ::rmdir (madeFolder.toRawUTF8());
    }

    ::close (file);
   #endif
}

//==============================================================================
void ProcessWideLock::enter() const noexcept
{
    withinCopy.lock();

   #if JUCE_LINUX
    // Fails only when the system runs out of locks; the mutex still holds
    // then.
    if (file >= 0)
        lockByte (file, heldByte, F_WRLCK, true);
   #endif
}

bool ProcessWideLock::tryEnter() const noexcept
{
    if (! withinCopy.try_lock())
        return false;

   #if JUCE_LINUX
    if (file >= 0 && ! lockByte (file, heldByte, F_WRLCK, false))
    {
        withinCopy.unlock();
        return false;
    }
   #endif

    return true;
}

void ProcessWideLock::exit() const noexcept
{
   #if JUCE_LINUX
    if (file >= 0)
        lockByte (file, heldByte, F_UNLCK, false);
   #endif

    withinCopy.unlock();
}
