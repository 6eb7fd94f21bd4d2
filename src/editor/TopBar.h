#pragma once

#include "ComboBoxLookAndFeel.h"
#include "DeviceBoxView.h"
#include "EditorCommands.h"
#include "TextButtonLookAndFeel.h"

//==============================================================================
/**
    The bar along the top: the compare row (A, B and the copy menu), the two
    channels' preset rows and the device box, which shows the units the device
    watcher follows and hands it the user's choice. The bar lies at the
    editor's origin, so the channels' layout places their preset rows in it;
    it takes no click itself.
*/
class TopBar : public juce::Component,
               private juce::ChangeListener,
               private juce::ComboBox::Listener
{
public:
    TopBar (EditorCommands& commands, AudioPluginAudioProcessor& processor, HidControlThread* controlThread);
    ~TopBar() override;

    void resized() override;

    /** Takes the channel's preset row into the bar, with the tooltips that name its keys. */
    void holdPresetRow (ChannelPanel& panel);

    /** The tooltips of a preset row held here, with their keys. */
    void describePresetRow (ChannelPanel& panel);

    /** The device box's text is darker while its unit is chosen but not open. */
    void showConnection (bool connected);

    /** The menu of the copy button. */
    juce::PopupMenu createCopyMenu();

    /** The tooltip the device box shows for the unit it names. */
    static juce::String describeUnit (const juce::String& boxText, bool connected);

    /** Called with a message for the status line, such as "Disconnected". */
    std::function<void (const juce::String&)> onInfo;

    juce::Button& getCompareButton (bool b) noexcept  { return b ? compareBButton : compareAButton; }
    juce::Button& getCopyButton() noexcept            { return copyButton; }
    juce::ComboBox& getDeviceBox() noexcept           { return deviceBox; }
    DeviceBoxView& getDeviceBoxView() noexcept        { return deviceBoxView; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void showCompare();

    EditorCommands& commands;
    AudioPluginAudioProcessor& processor;
    HidControlThread* controlThread = nullptr;

    // The looks outlive the controls that use them.
    TextButtonLookAndFeel textButtonLook;
    ComboBoxLookAndFeel comboLook;

    juce::TextButton compareAButton { "compare_a" };
    juce::TextButton compareBButton { "compare_b" };
    juce::TextButton copyButton { "compare_copy" };

    juce::ComboBox deviceBox { "device" };
    DeviceBoxView deviceBoxView { deviceBox, processor.deviceWatcher, juce::Colours::white, 0.6f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
