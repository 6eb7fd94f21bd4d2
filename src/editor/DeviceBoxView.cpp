/*
 * Mirrors the device watcher in a combo box that someone else owns. It listens to the watcher from
 * construction to destruction, so both box and watcher must outlive it. showUnits fills the box
 * from scratch, while unitsChanged rebuilds it when the number of names differs and otherwise only
 * recolours. Item ids follow position in the known names, after the fixed id of the "None" item.
 */
#include "DeviceBoxView.h"

DeviceBoxView::DeviceBoxView (juce::ComboBox& box, DeviceWatcher& w, juce::Colour normal, float darkeningAmount)
    : deviceBox (box),
      watcher (w),
      normalColour (normal),
      darkening (darkeningAmount)
{
    watcher.addListener (this);
}

DeviceBoxView::~DeviceBoxView()
{
    watcher.removeListener (this);
}

void DeviceBoxView::showUnits()
{
    watcher.refresh();
    fillDeviceBox (deviceBox, watcher.getChosenName(), watcher.getKnownNames());
    colourItems();
}

void DeviceBoxView::showConnection (bool connected)
{
    const auto chosenButClosed = ! connected && deviceBox.getSelectedId() != noDeviceItemId;
    deviceBox.setColour (juce::ComboBox::textColourId, chosenButClosed ? getDarkerColour() : normalColour);
}

void DeviceBoxView::unitsChanged()
{
    // One extra item for "None": three known units make four items. Only the count is compared,
    // not the names.
    if (deviceBox.getNumItems() != watcher.getKnownNames().size() + 1)
        rebuildBox();

    const auto selected = deviceBox.getText();
    const auto present = selected == DeviceWatcher::noDeviceText || watcher.getCurrentNames().contains (selected);
    deviceBox.setColour (juce::ComboBox::textColourId, present ? normalColour : getDarkerColour());
    colourItems();
}

void DeviceBoxView::rebuildBox()
{
    // The selection is carried over by id, so it stays on the same unit as long as the known names
    // keep their positions.
    const auto selectedId = deviceBox.getSelectedId();
    const auto& names = watcher.getKnownNames();
    deviceBox.clear (juce::dontSendNotification);
    deviceBox.addItem (DeviceWatcher::noDeviceText, noDeviceItemId);

    for (int i = 0; i < names.size(); ++i)
        deviceBox.addItem (names[i], noDeviceItemId + 1 + i);

    deviceBox.setSelectedId (selectedId, juce::sendNotificationAsync);
}

void DeviceBoxView::colourItems()
{
    auto* menu = deviceBox.getRootMenu();

    if (menu == nullptr)
        return;

    const auto& present = watcher.getCurrentNames();

    for (juce::PopupMenu::MenuItemIterator items (*menu); items.next();)
    {
        auto& item = items.getItem();
        const auto shown = item.itemID == noDeviceItemId || present.contains (item.text);
        // The colour is set on the menu's own items, so clearing and refilling the box loses it;
        // that is why colourItems follows each fill.
        item.colour = shown ? normalColour : getDarkerColour();
    }
}

void DeviceBoxView::fillDeviceBox (juce::ComboBox& deviceBox, const juce::String& currentName, const juce::StringArray& names)
{
    deviceBox.clear (juce::dontSendNotification);
    deviceBox.addItem (DeviceWatcher::noDeviceText, noDeviceItemId);

    for (int i = 0; i < names.size(); ++i)
        deviceBox.addItem (names[i], noDeviceItemId + 1 + i);

    // A name at index 2 gets id 4; a name not in the list gives -1 and selects "None".
    const auto index = names.indexOf (currentName);
    deviceBox.setSelectedId (index >= 0 ? noDeviceItemId + 1 + index : noDeviceItemId, juce::sendNotificationAsync);
    deviceBox.setTextWhenNothingSelected (DeviceWatcher::noDeviceText);
}
