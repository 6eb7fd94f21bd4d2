#pragma once

#include "StatusBar.h"
#include "TopBar.h"

//==============================================================================
/**
    Once a second, shows the link's state: in the device box whether the unit
    chosen is open, on the status line the unit's firmware or why there is none.
*/
class LinkStatus : private juce::Timer
{
public:
    LinkStatus (HidControlThread* controlThread, DeviceWatcher& watcher, TopBar& topBar, StatusBar& statusBar);
    ~LinkStatus() override;

    /** Shows the state now, as the timer does. */
    void update();

private:
    void timerCallback() override;

    HidControlThread* controlThread = nullptr;
    DeviceWatcher& watcher;
    TopBar& topBar;
    StatusBar& statusBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkStatus)
};
