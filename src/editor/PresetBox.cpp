#include "PresetBox.h"

void PresetBox::showPopup()
{
    // Presets may have come and gone meanwhile, from the command line or a
    // file manager: the list shows the folder as it is now.
    refresh();

    // The actions are in the list only while the framework copies it to show
    // it, so they never become items of the box.
    const auto presets = *getRootMenu();
    const auto actions = createActionsMenu();

    if (getNumItems() > 0)
        getRootMenu()->addSeparator();

    for (juce::PopupMenu::MenuItemIterator item (actions); item.next();)
        getRootMenu()->addItem (item.getItem());

    juce::ComboBox::showPopup();
    *getRootMenu() = presets;
}

void PresetBox::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
    {
        juce::ComboBox::mouseDown (e);
        return;
    }

    if (! isEnabled())
        return;

    // A preset deleted meanwhile is no longer the selection the actions work on.
    refresh();
    auto actions = createActionsMenu();
    actions.setLookAndFeel (&getLookAndFeel());
    actions.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()));
}
