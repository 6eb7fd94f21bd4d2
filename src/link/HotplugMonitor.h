#pragma once

#include <juce_events/juce_events.h>

#include <functional>

struct udev;
struct udev_monitor;

//==============================================================================
/**
    Tells the message thread as soon as a HID device node comes or goes, so
    that nobody has to enumerate the units to find out.

    On Linux it listens to the hidraw events of udev, or of the kernel where
    no udev daemon runs. Elsewhere, and where the events cannot be received,
    it is inactive and the caller keeps looking for itself.
*/
class HotplugMonitor
{
public:
    /** Starts listening. onChange runs on the message thread once for each
        batch of events that arrive together. Destroy it on the message thread,
        so that it never goes during a call.
    */
    explicit HotplugMonitor (std::function<void()> onChange);
    ~HotplugMonitor();

    /** Whether device events arrive. */
    bool isActive() const noexcept { return descriptor >= 0; }

private:
    void takeEvents();
    void release();

    std::function<void()> onChange;
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HotplugMonitor)
};
