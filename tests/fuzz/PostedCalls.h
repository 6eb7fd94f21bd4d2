#pragma once

#include <functional>
#include <vector>

//==============================================================================
/**
    The message thread's queue as a fuzz target keeps it. The link posts its
    changes here in place of the framework's queue, and the target, which is
    the message thread, runs them itself: at once, as when the message thread
    keeps up, or together when it chooses, as when the message thread lags.
    No message loop turns, and no system call is made per change.
*/
class PostedCalls
{
public:
    /** For HidControlThread::Options::postToMessageThread. */
    std::function<void (std::function<void()>)> poster()
    {
        return [this] (std::function<void()> call)
        {
            if (runAtOnce)
                call();
            else
                calls.push_back (std::move (call));
        };
    }

    /** Runs every call posted so far, and those they post, in order. */
    void runAll()
    {
        // A call may post another, which lands at the end of the list.
        for (std::size_t i = 0; i < calls.size(); ++i)
        {
            auto call = std::move (calls[i]);
            call();
        }

        calls.clear();
    }

    /** Whether a posted call runs inside the post. */
    bool runAtOnce = false;

private:
    std::vector<std::function<void()>> calls;
};
