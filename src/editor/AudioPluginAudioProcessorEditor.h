#pragma once

#include "AudioPluginAudioProcessor.h"
#include "ButtonLookAndFeel.h"
#include "ChannelModeView.h"
#include "ChannelPanel.h"
#include "EditorCommands.h"
#include "FactoryPanel.h"
#include "FocusOutline.h"
#include "LinkStatus.h"
#include "ModeSelector.h"
#include "ProgramLookAndFeel.h"
#include "SettingsMenu.h"
#include "StatusBar.h"
#include "TopBar.h"

//==============================================================================
/**
    The program's window content: the top bar, the two channel panels side by
    side with the mode buttons between them, and the status bar. It lays them
    out, hands them the keys that no control took and the preset files dropped
    on the window, and tells an extra panel about its layout and clicks.
*/
class AudioPluginAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public juce::Button::Listener,
                                        public juce::FileDragAndDropTarget
{
public:
    /** The folders are arguments so that tests never touch the real ones. */
    AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor& processor,
                                     juce::AudioProcessorValueTreeState& parameterTree,
                                     HidControlThread* controlThread,
                                     const juce::File& presetFolder = PresetManager::getDefaultPresetFolder(),
                                     const juce::File& logFolder = PresetLog::getDefaultFolder());
    ~AudioPluginAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The panels' buttons and those of the bars report here for the extra panel;
        the save buttons ask for a name.
    */
    void buttonClicked (juce::Button*) override;

    /** The keys of the command table, when no control took them. */
    bool keyPressed (const juce::KeyPress&) override;
    void parentHierarchyChanged() override;

    /** Preset files dropped on the window are checked and copied into the preset folder. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Shows text in grey on the status line, after "Info: ". */
    void showInfo (const juce::String& text)     { statusBar.showInfo (text); }

    /** Shows text in the warning colour on the status line, after "Warning: ",
        and keeps it there a few seconds.
    */
    void showWarning (const juce::String& text)  { statusBar.showWarning (text); }

    //==============================================================================
    static constexpr int editorWidth = 1110;
    static constexpr int editorHeight = 660;

    ChannelPanel& getLeftPanel()             { return leftPanel; }
    ChannelPanel& getRightPanel()            { return rightPanel; }
    ModeSelector& getModeSelector()          { return modeSelector; }
    juce::Button& getRightTitle()            { return rightTitle; }
    EditorCommands& getCommands()            { return commands; }
    SettingsMenu& getSettingsMenu()          { return settingsMenu; }
    TopBar& getTopBar()                      { return topBar; }
    StatusBar& getStatusBar()                { return statusBar; }
    LinkStatus& getLinkStatus()              { return linkStatus; }
    juce::ComboBox& getDeviceBox()           { return topBar.getDeviceBox(); }
    juce::ComboBox& getScalingBox()          { return statusBar.getScalingBox(); }

    /** Replaces the extra panel that follows the editor's layout and clicks. */
    void setFactoryPanel (std::unique_ptr<FactoryPanel> panel);

private:
    void setUpTitle (juce::DrawableButton&, const char* data, int size);
    void setFocusOrder();

    //==============================================================================
    // First, so that every component below finds the program's typeface, and
    // last to go.
    juce::SharedResourcePointer<ProgramLookAndFeel> programLook;

    AudioPluginAudioProcessor& processor;

    ChannelPanel leftPanel;
    ChannelPanel rightPanel;

    // The look outlives the titles that use it.
    ButtonLookAndFeel buttonLook;
    juce::DrawableButton leftTitle { "leftTitle", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::DrawableButton rightTitle { "rightTitle", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };

    ModeSelector modeSelector;
    StatusBar statusBar;
    EditorCommands commands;
    SettingsMenu settingsMenu;
    TopBar topBar;
    ChannelModeView modeView;
    LinkStatus linkStatus;

    std::unique_ptr<FactoryPanel> factoryPanel;

    FocusOutline focusOutline { *this };
    juce::TooltipWindow tooltipWindow { this, 700 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessorEditor)
};
