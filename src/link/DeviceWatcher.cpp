#include "DeviceWatcher.h"

#include <algorithm>

DeviceWatcher::DeviceWatcher (HidControlThread& thread, Announcements announcementsToUse)
    : controlThread (thread),
      announcements (announcementsToUse)
{
}

DeviceWatcher::~DeviceWatcher()
{
    LookingSchedule::end (std::move (schedule));
}

void DeviceWatcher::refresh()
{
    ticksSinceLook = 0;
    controlThread.refreshDeviceList();
    const auto names = controlThread.getDeviceNames();
    const auto chosen = getChosenName();

    auto changed = names != currentNames;
    currentNames = names;

    // A restored state may choose a unit that is not there (yet): it is listed all the same.
    auto seen = names;

    if (chosen.isNotEmpty())
        seen.add (chosen);

    for (auto& name : seen)
    {
        if (! knownNames.contains (name))
        {
            knownNames.add (name);
            changed = true;
        }
    }

    // The handle of a vanished unit is closed, but the unit stays chosen so
    // that it connects again when it comes back.
    if (chosen.isNotEmpty() && ! names.contains (chosen) && controlThread.isConnected())
        controlThread.queueClose();

    // The chosen unit may also need connecting when nothing changed: the link
    // gives up a handle that stopped working when the unit was pulled out and
    // plugged back in between two looks.
    connectChosenUnit (chosen, names);

    if (changed)
        listeners.call ([] (Listener& l) { l.unitsChanged(); });
}

void DeviceWatcher::tick()
{
    ++ticksSinceLook;

    if (needsLooking())
        refresh();
}

bool DeviceWatcher::needsLooking()
{
    for (auto& unit : controlThread.getDeviceList())
        if (! unit.path.startsWith ("/dev/"))
            unitsWithoutNodes = true;

    if (announcements == Announcements::fromSystem && (! schedule->isAnnouncing() || unitsWithoutNodes))
        return true;

    const auto chosen = getChosenName();

    if (chosen.isEmpty() || controlThread.isConnected())
        return false;

    // Nothing announces that a unit another program held has become free.
    if (controlThread.getDeviceNames().contains (chosen))
        return true;

    // A monitor that opened may still never hear a thing: without this a unit
    // switched off and on again would stay away for good.
    return ticksSinceLook >= awayUnitLookTicks;
}

void DeviceWatcher::chooseUnit (const juce::String& name)
{
    if (name.isEmpty() || name == noDeviceText)
    {
        controlThread.queueDisconnect();
        return;
    }

    // Already chosen (the box was filled or rebuilt showing it): connecting
    // again would send every value to the unit once more.
    if (name == controlThread.getChosenDeviceName())
        return;

    controlThread.queueConnect (name);
    controlThread.sendAllParameters();
}

juce::String DeviceWatcher::getChosenName() const
{
    return controlThread.getChosenDeviceName();
}

void DeviceWatcher::connectChosenUnit (const juce::String& chosen, const juce::StringArray& names)
{
    if (chosen.isEmpty() || ! names.contains (chosen) || controlThread.isConnected())
        return;

    // An announcement and the tick can both find the unit before it is open;
    // one connection and one send-all are enough.
    const auto queued = controlThread.getQueuedCommands();

    if (std::any_of (queued.begin(), queued.end(),
                     [&chosen] (const ControlCommand& c) { return c.kind == CommandKind::connect && c.text == chosen; }))
        return;

    controlThread.queueConnect (chosen);
    controlThread.sendAllParameters();
}
