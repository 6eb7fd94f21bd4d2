#pragma once

#include "HotplugMonitor.h"

#include <memory>

//==============================================================================
/**
    Tells the device watcher when to look for units: at every tick of a timer
    and as soon as the system announces a device node coming or going. Both
    arrive on the message thread.

    A host may create and destroy the processor, and with it the watcher, on
    a thread of its own. So the schedule is shared: end() waits for a call in
    progress and stops every later one, and the timer and the monitor go on
    the message thread, where none of their calls can be running.
*/
class LookingSchedule : private juce::Timer
{
public:
    /** Starts ticking every intervalMs and listening for announcements. */
    static std::shared_ptr<LookingSchedule> start (int intervalMs, std::function<void()> onTick,
                                                   std::function<void()> onAnnouncement);

    /** Stops the calls, waiting for one in progress, and lets the schedule go
        on the message thread. Call it before anything the calls use goes.
    */
    static void end (std::shared_ptr<LookingSchedule> schedule);

    /** Whether announcements arrive; without them only the ticks tell of changes. */
    bool isAnnouncing() const noexcept { return hotplug.isActive(); }

    ~LookingSchedule() override;

private:
    LookingSchedule (int intervalMs, std::function<void()> onTick, std::function<void()> onAnnouncement);

    void timerCallback() override;
    /** Makes the call unless the schedule has ended; holds the lock throughout. */
    void callWhileRunning (const std::function<void()>& call);

    juce::CriticalSection lock;
    bool running = true;
    const std::function<void()> onTick;
    const std::function<void()> onAnnouncement;
    HotplugMonitor hotplug { [this] { callWhileRunning (onAnnouncement); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookingSchedule)
};
