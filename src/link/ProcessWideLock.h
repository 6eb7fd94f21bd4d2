#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

//==============================================================================
/**
    A lock that every copy of this code in the process shares.

    A host that loads both the VST3 and the LV2 plug-in runs two copies of our
    code, each with statics of its own, beside one copy of each system library
    they call. A lock that keeps such a library's calls apart must hold across
    the copies, so on Linux it is a lock on a file named after the process, in
    the user's runtime folder, which each copy opens for itself. Such a lock
    belongs to the open file, not to the process, so two copies exclude each
    other; the threads of one copy share its descriptor, so a mutex of the
    copy's own is taken first. The last copy to let go removes the file, and a
    file left by a process that crashed goes when the next one starts.

    Where the file cannot be made, the lock holds within this copy only, and
    says so once in the log. Windows gets the VST3 alone, one copy per process,
    and uses the mutex only.
*/
class ProcessWideLock
{
public:
    /** name tells this lock's file apart from other shared locks'. */
    explicit ProcessWideLock (const juce::String& name);
    ~ProcessWideLock();

    //==============================================================================
    /** Waits until no thread of any copy of this code holds the lock, then
        takes it. It may wait as long as a holder keeps it: not for the audio
        thread.
    */
    void enter() const noexcept;

    /** Takes the lock if nobody holds it; never waits. */
    bool tryEnter() const noexcept;

    void exit() const noexcept;

    /** False when the lock holds within this copy of the code only. */
    bool isSharedAcrossCopies() const noexcept { return file >= 0; }

    using ScopedLockType = juce::GenericScopedLock<ProcessWideLock>;

private:
    mutable std::mutex withinCopy;
    juce::String path;
    /** The private folder made for the file when the user has no runtime folder. */
    juce::String madeFolder;
    int file = -1;
    int openedBy = 0;

    JUCE_DECLARE_NON_COPYABLE (ProcessWideLock)
};
