/*
 * Connects the compare buttons, the copy menu and the device box to the command manager, the
 * history and the device watcher. Clicks on A and B invoke commands; the buttons' state is set
 * from the history, at construction and whenever it reports a change, so undo moves the switch
 * too. A choice in the device box goes to the watcher, while the connection state comes back
 * through showConnection. Preset rows come from the channel panels and are only parented here.
 */
#include "TopBar.h"

namespace
{
    constexpr int compareRadioGroup = 1002;
}

TopBar::TopBar (EditorCommands& c, AudioPluginAudioProcessor& p, HidControlThread* thread)
    : commands (c),
      processor (p),
      controlThread (thread)
{
    setInterceptsMouseClicks (false, true);

    for (auto* button : { &compareAButton, &compareBButton, &copyButton })
    {
        addAndMakeVisible (button);
        button->setLookAndFeel (&textButtonLook);
    }

    compareAButton.setButtonText (commands.getManager().getNameOfCommand (EditorCommands::showA));
    compareBButton.setButtonText (commands.getManager().getNameOfCommand (EditorCommands::showB));
    copyButton.setButtonText ("Copy");

    for (auto* button : { &compareAButton, &compareBButton })
    {
        button->setClickingTogglesState (true);
        // One radio group: switching one on switches the other off.
        button->setRadioGroupId (compareRadioGroup);
        button->setTooltip (commands.getManager().getDescriptionOfCommand (button == &compareBButton ? EditorCommands::showB
                                                                                                      : EditorCommands::showA));
        button->onClick = [this, button]
        {
            // The button that the radio group switches off is notified as well. Without this test,
            // one click on B would invoke showB and showA.
            if (button->getToggleState())
                commands.invoke (button == &compareBButton ? EditorCommands::showB : EditorCommands::showA);
        };
    }

    compareAButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    compareBButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    copyButton.setTooltip ("Copy A to B, or B to A");
    copyButton.onClick = [this]
    {
        // The chosen command goes to the command manager, which goes with this bar.
        createCopyMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (copyButton).withDeletionCheck (*this));
    };

    processor.history.addChangeListener (this);
    showCompare();

    addAndMakeVisible (deviceBox);
    deviceBox.setLookAndFeel (&comboLook);
    deviceBox.setJustificationType (juce::Justification::centred);
    deviceBox.addListener (this);
    deviceBox.setSelectedId (1, juce::sendNotificationAsync);
    deviceBox.setTooltip (describeUnit (deviceBox.getText(), false));

    // The box shows the chosen unit, present or not, for example the one a
    // restored state chose. Its asynchronous change arrives after
    // construction: "None" disconnects, any other unit connects.
    deviceBoxView.showUnits();
}

TopBar::~TopBar()
{
    // The history belongs to the processor and would go on calling a destroyed bar.
    processor.history.removeChangeListener (this);

    for (auto* button : { &compareAButton, &compareBButton, &copyButton })
        button->setLookAndFeel (nullptr);

    deviceBox.setLookAndFeel (nullptr);
}

void TopBar::resized()
{
    // In the editor's coordinates, left of the left channel's preset row.
    compareAButton.setBounds (10, 5, 25, 25);
    // B begins at 35, where A ends, so the connected edges of the two meet.
    compareBButton.setBounds (35, 5, 25, 25);
    copyButton.setBounds (68, 5, 58, 25);
    deviceBox.setBounds (480, 5, 160, 25);
}

void TopBar::holdPresetRow (ChannelPanel& panel)
{
    // The bar becomes the row's parent, which takes it out of any earlier parent, but does not own
    // it.
    addAndMakeVisible (panel.getPresetRow());

    describePresetRow (panel);
}

void TopBar::describePresetRow (ChannelPanel& panel)
{
    // A later call replaces these texts and leaves the row where it is.
    panel.getPreviousButton().setTooltip (commands.withKeyHint ("Previous preset", EditorCommands::previousPreset));
    panel.getNextButton().setTooltip (commands.withKeyHint ("Next preset", EditorCommands::nextPreset));
    panel.getReloadButton().setTooltip ("Load the preset again");
    panel.getSaveButton().setTooltip (commands.withKeyHint ("Save this channel as a preset", EditorCommands::savePreset));
    panel.getPresetBox().setTooltip ("The channel's presets; rename, delete, show the folder and export "
                                     "at the end of the list or with a right click");
}

juce::PopupMenu TopBar::createCopyMenu()
{
    juce::PopupMenu menu;
    menu.addItem (commands.createMenuItem (EditorCommands::copyAToB));
    menu.addItem (commands.createMenuItem (EditorCommands::copyBToA));
    return menu;
}

void TopBar::showCompare()
{
    const auto showingB = processor.history.isShowingB();
    // Set without notification: otherwise onClick would invoke the command again for a setting
    // that is already shown.
    compareAButton.setToggleState (! showingB, juce::dontSendNotification);
    compareBButton.setToggleState (showingB, juce::dontSendNotification);
}

void TopBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The history changed: the switch shows which setting is shown.
    showCompare();
}

//==============================================================================
void TopBar::comboBoxChanged (juce::ComboBox*)
{
    // Without a control thread the choice is not passed on and the tooltip stays.
    if (controlThread == nullptr)
        return;

    const auto name = deviceBox.getText();
    processor.deviceWatcher.chooseUnit (name);
    // The connection is read right after the choice; showConnection rewrites the tooltip when the
    // state is reported later.
    deviceBox.setTooltip (describeUnit (name, controlThread->isConnected()));

    if (name == DeviceWatcher::noDeviceText && onInfo != nullptr)
        onInfo ("Disconnected");
}

void TopBar::showConnection (bool connected)
{
    deviceBox.setTooltip (describeUnit (deviceBox.getText(), connected));
    deviceBoxView.showConnection (connected);
}

juce::String TopBar::describeUnit (const juce::String& boxText, bool connected)
{
    if (boxText.isEmpty() || boxText == DeviceWatcher::noDeviceText)
        return "No unit chosen";

    // The box names a unit "Vostrel_TQ9 <serial>" and may cut it off.
    const auto serial = boxText.fromFirstOccurrenceOf (" ", false, false);
    // A text with 1234 after its first space gives "serial 1234". Without a space nothing is
    // found, and the whole text stands in for the serial.
    return juce::String ("Vostrel TQ9, serial ") + (serial.isNotEmpty() ? serial : boxText)
         + (connected ? "" : " (not connected)");
}
