#pragma once

#include "HidControlThread.h"

//==============================================================================
/** Queues the two notifier messages for the open unit every two seconds. */
class DeviceNotifier : public juce::Thread
{
public:
    static constexpr int defaultPeriodMs = 2000;

    /** Starts the thread at once. */
    explicit DeviceNotifier (HidControlThread* controlThread, int periodMs = defaultPeriodMs);
    ~DeviceNotifier() override;

    void run() override;

private:
    HidControlThread* controlThread = nullptr;
    const int periodMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceNotifier)
};
