// The control thread sleeps on a WakeSignal. A host's audio thread's posts
// are owed until its next block starts; with no block after them, the
// sleeper finds them by itself.
#include "WakeSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
    /** A thread of its own that runs what it is given, one call at a time. */
    class PostingThread
    {
    public:
        PostingThread() : thread ([this] { loop(); }) {}

        ~PostingThread()
        {
            run ({});
            thread.join();
        }

        /** Runs call on the thread and returns once it has run; an empty call ends the thread. */
        void run (std::function<void()> call)
        {
            std::unique_lock<std::mutex> lock (mutex);
            job = std::move (call);
            hasJob = true;
            changed.notify_all();
            changed.wait (lock, [this] { return ! hasJob; });
        }

    private:
        void loop()
        {
            for (;;)
            {
                std::unique_lock<std::mutex> lock (mutex);
                changed.wait (lock, [this] { return hasJob; });
                const auto call = std::move (job);

                if (call)
                    call();

                hasJob = false;
                changed.notify_all();

                if (! call)
                    return;
            }
        }

        std::mutex mutex;
        std::condition_variable changed;
        std::function<void()> job;
        bool hasJob = false;
        std::thread thread;
    };

    /** Whether a wait without a limit, begun before post runs, ends after it. */
    bool waitEndsAfter (WakeSignal& signal, PostingThread& poster, const std::function<void()>& post)
    {
        std::atomic<bool> asleep { false }, woken { false };
        std::thread sleeper ([&] { asleep = true; signal.wait (-1); woken = true; });

        while (! asleep)
            std::this_thread::yield();

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        poster.run (post);

        for (int i = 0; i < 500 && ! woken; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        const auto result = woken.load();

        if (! result)
        {
            signal.deferPostsFrom (nullptr);
            signal.post();
        }

        sleeper.join();
        return result;
    }
}

TEST (WakeSignal, postsWakeTheSleeperWhetherSentAtOnceOrOwed)
{
    WakeSignal signal;
    PostingThread audio;

    EXPECT_TRUE (waitEndsAfter (signal, audio, [&signal] { signal.post(); })) << "a post sent at once";

    audio.run ([&signal] { signal.deferPostsFrom (juce::Thread::getCurrentThreadId()); });
    signal.wait (0);

    EXPECT_TRUE (waitEndsAfter (signal, audio, [&signal] { signal.post(); signal.postOwed(); }))
        << "a post owed, sent as the next block starts";
    EXPECT_TRUE (waitEndsAfter (signal, audio, [&signal] { signal.post(); }))
        << "a post owed with no block after it";

    PostingThread other;
    EXPECT_TRUE (waitEndsAfter (signal, other, [&signal] { signal.post(); })) << "another thread's post";
}

TEST (WakeSignal, aTimedWaitEndsWithNothingPosted)
{
    WakeSignal signal;
    signal.wait (30);

    signal.deferPostsFrom (juce::Thread::getCurrentThreadId());
    signal.wait (0);
    signal.wait (30);
    SUCCEED();
}
