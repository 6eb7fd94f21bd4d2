#include "HotplugMonitor.h"

#if JUCE_LINUX
 #include <libudev.h>
 #include <unistd.h>
#endif

HotplugMonitor::HotplugMonitor (std::function<void()> onChangeToUse)
    : onChange (std::move (onChangeToUse))
{
   #if JUCE_LINUX
    context = udev_new();

    if (context == nullptr)
        return;

    // udev announces a node once its rules have given it its permissions.
    // Without the daemon nobody sets permissions, and the kernel's own event
    // is the only one there is.
    const auto* source = ::access ("/run/udev/control", F_OK) == 0 ? "udev" : "kernel";
    monitor = udev_monitor_new_from_netlink (context, source);

    if (monitor == nullptr
        || udev_monitor_filter_add_match_subsystem_devtype (monitor, "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving (monitor) < 0)
    {
        release();
        return;
    }

    descriptor = udev_monitor_get_fd (monitor);

    if (descriptor < 0)
    {
        release();
        return;
    }

    juce::LinuxEventLoop::registerFdCallback (descriptor, [this] (int) { takeEvents(); });
   #endif
}

HotplugMonitor::~HotplugMonitor()
{
   #if JUCE_LINUX
    if (descriptor >= 0)
        juce::LinuxEventLoop::unregisterFdCallback (descriptor);
   #endif

    release();
}

void HotplugMonitor::takeEvents()
{
   #if JUCE_LINUX
    // The socket does not block: take everything that has arrived, then act once.
    auto any = false;

    while (auto* device = udev_monitor_receive_device (monitor))
    {
        udev_device_unref (device);
        any = true;
    }

    if (any && onChange != nullptr)
        onChange();
   #endif
}

void HotplugMonitor::release()
{
   #if JUCE_LINUX
    if (monitor != nullptr)
        udev_monitor_unref (monitor);

    if (context != nullptr)
        udev_unref (context);
   #endif

    monitor = nullptr;
    context = nullptr;
    descriptor = -1;
}
