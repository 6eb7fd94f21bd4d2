/*
 * Polls the control thread once a second on the message thread and passes what it finds to the top
 * bar and the status bar. Nothing is remembered between two updates, so each one shows the state
 * afresh.
 */
#include "LinkStatus.h"

#include "ProductInfo.h"

namespace
{
    const juce::String connectedText { "Connected to Vostrel TQ9 version: " };
    const juce::String noUnitText = juce::String ("No TQ9 found; ") + ProductInfo::noUnitHint;
}

LinkStatus::LinkStatus (HidControlThread* thread, DeviceWatcher& w, TopBar& top, StatusBar& status)
    : controlThread (thread),
      watcher (w),
      topBar (top),
      statusBar (status)
{
    // The first tick comes a second from now; update() shows the state sooner.
    startTimer (1000);
}

LinkStatus::~LinkStatus() = default;

void LinkStatus::timerCallback()
{
    update();
}

void LinkStatus::update()
{
    // Without a thread both bars keep what they show.
    if (controlThread == nullptr)
        return;

    // Read once, so that the device box and the status line agree within one update.
    const auto connected = controlThread->isConnected();
    topBar.showConnection (connected);

    if (! connected)
    {
        // A unit that is there but cannot be opened says why; where no unit
        // was ever seen, a newcomer learns how to try the program anyway.
        const auto problem = controlThread->getConnectionProblem();

        if (problem.isNotEmpty())
            statusBar.showState (problem, false);
        else if (watcher.getKnownNames().isEmpty())
            statusBar.showState (noUnitText, false);
        else
            statusBar.showState ("Disconnected", false);

        return;
    }

    const auto version = controlThread->getFirmwareVersion();

    if (version.isCompatible())
        statusBar.showState (connectedText + version.toString(), false);
    else
        statusBar.showState (connectedText + version.toString() + " (Incompatible!), update firmware version!", true);
}
