#include "LookingSchedule.h"

LookingSchedule::LookingSchedule (int intervalMs, std::function<void()> tick, std::function<void()> announcement)
    : onTick (std::move (tick)),
      onAnnouncement (std::move (announcement))
{
    startTimer (intervalMs);
}

LookingSchedule::~LookingSchedule()
{
    stopTimer();
}

std::shared_ptr<LookingSchedule> LookingSchedule::start (int intervalMs, std::function<void()> tick,
                                                         std::function<void()> announcement)
{
    return std::shared_ptr<LookingSchedule> (new LookingSchedule (intervalMs, std::move (tick), std::move (announcement)));
}

void LookingSchedule::end (std::shared_ptr<LookingSchedule> schedule)
{
    if (schedule == nullptr)
        return;

    {
        const juce::ScopedLock sl (schedule->lock);
        schedule->running = false;
    }

    // Off the message thread a tick may be about to start: the timer and the
    // monitor are destroyed where their calls run. Without a message thread
    // no call can come, and the schedule goes here.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return;

    juce::MessageManager::callAsync ([released = std::move (schedule)] {});
}

void LookingSchedule::timerCallback()
{
    callWhileRunning (onTick);
}

void LookingSchedule::callWhileRunning (const std::function<void()>& call)
{
    const juce::ScopedLock sl (lock);

    if (running && call != nullptr)
        call();
}
