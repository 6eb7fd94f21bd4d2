#include "DeviceWatcher.h"

#include <algorithm>

DeviceWatcher::DeviceWatcher (juce::ComboBox& box, HidControlThread* thread, juce::Colour normal, float darkeningAmount)
    : deviceBox (box),
      normalColour (normal),
      darkening (darkeningAmount),
      controlThread (thread)
{
    jassert (controlThread != nullptr);
}

void DeviceWatcher::setKnownNames (const juce::StringArray& names)
{
    const juce::ScopedLock sl (refreshLock);
    knownNames = names;
}

void DeviceWatcher::refresh()
{
    const juce::ScopedLock sl (refreshLock);

    if (controlThread == nullptr)
        return;

    controlThread->refreshDeviceList();
    const auto names = controlThread->getDeviceNames();

    // Nothing changed and every known unit is present. The chosen unit may still
    // need connecting: the link gives up a handle that stopped working when the
    // unit was pulled out and plugged back in between two ticks.
    if (names == knownNames && currentNames == names)
    {
        if (! controlThread->isConnected())
        {
            const juce::MessageManagerLock messageManagerLock;
            connectChosenUnit (names);
        }

        return;
    }

    currentNames = names;

    auto addedName = false;

    for (auto& name : names)
    {
        if (! knownNames.contains (name))
        {
            knownNames.add (name);
            addedName = true;
        }
    }

    const juce::MessageManagerLock messageManagerLock;

    if (addedName)
        rebuildBox();

    const auto selected = deviceBox.getText();

    if (selected == noDeviceText || names.contains (selected))
    {
        deviceBox.setColour (juce::ComboBox::textColourId, normalColour);
    }
    else
    {
        deviceBox.setColour (juce::ComboBox::textColourId, getDarkerColour());

        if (controlThread->isConnected())
            controlThread->queueDisconnect();
    }

    connectChosenUnit (names);
    colourItems (names);
}

void DeviceWatcher::tick()
{
    if (needsLooking())
        refresh();
}

bool DeviceWatcher::needsLooking()
{
    const juce::ScopedLock sl (refreshLock);

    if (controlThread == nullptr)
        return false;

    for (auto& unit : controlThread->getDeviceList())
        if (! unit.path.startsWith ("/dev/"))
            unitsWithoutNodes = true;

    if (! hotplug.isActive() || unitsWithoutNodes)
        return true;

    // Nothing announces that a unit another program held has become free.
    return ! controlThread->isConnected() && controlThread->getDeviceNames().contains (deviceBox.getText());
}

void DeviceWatcher::connectChosenUnit (const juce::StringArray& names)
{
    const auto current = deviceBox.getText();

    if (names.isEmpty() || ! names.contains (current) || controlThread->isConnected())
        return;

    // An announcement and the tick can both find the unit before it is open;
    // one connection and one send-all are enough.
    const auto queued = controlThread->getQueuedCommands();

    if (std::any_of (queued.begin(), queued.end(),
                     [&current] (const ControlCommand& c) { return c.kind == CommandKind::connect && c.text == current; }))
        return;

    controlThread->queueConnect (current);
    controlThread->sendAllParameters();
}

void DeviceWatcher::rebuildBox()
{
    const auto selectedId = deviceBox.getSelectedId();
    deviceBox.clear (juce::dontSendNotification);
    deviceBox.addItem (noDeviceText, noDeviceItemId);

    for (int i = 0; i < knownNames.size(); ++i)
        deviceBox.addItem (knownNames[i], noDeviceItemId + 1 + i);

    deviceBox.setSelectedId (selectedId, juce::sendNotificationAsync);
}

void DeviceWatcher::colourItems (const juce::StringArray& names)
{
    auto* menu = deviceBox.getRootMenu();

    if (menu == nullptr)
        return;

    for (juce::PopupMenu::MenuItemIterator items (*menu); items.next();)
    {
        auto& item = items.getItem();
        item.colour = names.contains (item.text) ? normalColour : getDarkerColour();
    }
}

void DeviceWatcher::fillDeviceBox (juce::ComboBox& deviceBox, const juce::String& currentName, const juce::StringArray& names)
{
    deviceBox.clear (juce::dontSendNotification);
    deviceBox.addItem (noDeviceText, noDeviceItemId);

    for (int i = 0; i < names.size(); ++i)
        deviceBox.addItem (names[i], noDeviceItemId + 1 + i);

    const auto index = names.indexOf (currentName);
    deviceBox.setSelectedId (index >= 0 ? noDeviceItemId + 1 + index : noDeviceItemId, juce::sendNotificationAsync);
    deviceBox.setTextWhenNothingSelected (noDeviceText);
}
