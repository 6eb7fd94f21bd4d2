#pragma once

#include "AudioPluginAudioProcessor.h"
#include "ButtonLookAndFeel.h"
#include "ChannelPanel.h"
#include "ComboBoxLookAndFeel.h"
#include "DeviceBoxView.h"
#include "FactoryPanel.h"
#include "FocusOutline.h"
#include "LabeledSlider.h"
#include "ModeSelector.h"
#include "ProgramLookAndFeel.h"
#include "TextButtonLookAndFeel.h"

//==============================================================================
/**
    The program's window content: the two channel panels side by side, the
    mode buttons between them, the device box on top and the status line,
    version, settings button and scaling box along the bottom. Once a second
    it shows the link's state; the device box shows the units the processor's
    device watcher follows, and hands it the user's choice.
*/
class AudioPluginAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public juce::Button::Listener,
                                        public juce::ComboBox::Listener,
                                        public juce::Slider::Listener,
                                        public juce::AudioProcessorValueTreeState::Listener,
                                        public juce::ChangeListener,
                                        public juce::FileDragAndDropTarget,
                                        public juce::Timer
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

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    void timerCallback() override;
    bool keyPressed (const juce::KeyPress&) override;
    void parentHierarchyChanged() override;

    /** Preset files dropped on the window are checked and copied into the preset folder. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** The history changed: the A/B switch shows which setting is shown; or
        the mode changed on another thread: its buttons show it.
    */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Shows text in grey on the status line, after "Info: ". */
    void showInfo (const juce::String& text);

    /** Shows text in the warning colour on the status line, after "Warning: ",
        and keeps it there a few seconds: a value typed and refused says why.
    */
    void showWarning (const juce::String& text);

    //==============================================================================
    /** The settings menu's result ids. */
    enum MenuResult
    {
        aboutItem = 1,
        autoConnectItem = 2,
        brightnessItem = 5,
        restoreHardwareStateItem = 6,
        undoItem = 7,
        redoItem = 8
    };

    /** The menu that asks which channel Ctrl+S saves when neither has the focus. */
    enum SaveMenuResult
    {
        saveLeftItem = 1,
        saveRightItem = 2
    };

    /** The keys the program answers, as the settings menu lists them: what each does, and the keys. */
    static std::vector<std::pair<juce::String, juce::String>> getShortcuts();

    /** The channel whose control has the keyboard focus; nullptr when no channel's has. */
    ChannelPanel* getChannelWithFocus();

    /** The tooltip the device box shows for the unit it names. */
    static juce::String describeUnit (const juce::String& boxText, bool connected);

    /** The copy menu's result ids. */
    enum CopyMenuResult
    {
        copyAToBItem = 1,
        copyBToAItem = 2
    };

    /** The settings menu as it is now; it is built afresh for every opening. */
    juce::PopupMenu createSettingsMenu();

    /** Opens the settings menu at the mouse; the choice reaches handleMenuResult
        while this editor exists.
    */
    void showSettingsMenu();

    /** Acts on a settings menu choice; 0 is a dismissed menu. */
    void handleMenuResult (int result);

    /** The menu of the compare row's copy button. */
    juce::PopupMenu createCopyMenu();

    /** Acts on a copy menu choice; 0 is a dismissed menu. */
    void handleCopyMenuResult (int result);

    /** The unit's brightness, 2 to 255, for a slider value of 1 to 100. */
    static int brightnessForSliderValue (double sliderValue);

    static juce::String getAboutTitle();
    static juce::String getAboutText();

    /** The formats for the about box: "VST3", "VST3 or LV2", "VST3, LV2 or AU". */
    static juce::String describePluginFormats (const juce::StringArray& formats);

    //==============================================================================
    static constexpr int editorWidth = 1110;
    static constexpr int editorHeight = 660;

    static const juce::Colour infoColour;
    static const juce::Colour warningColour;

    ChannelPanel& getLeftPanel()            { return leftPanel; }
    ChannelPanel& getRightPanel()           { return rightPanel; }
    ModeSelector& getModeSelector()         { return modeSelector; }
    juce::ComboBox& getDeviceBox()          { return deviceBox; }
    juce::ComboBox& getScalingBox()         { return scalingBox; }
    juce::Label& getInfoLabel()             { return infoLabel; }
    juce::Label& getVersionLabel()          { return versionLabel; }
    juce::Button& getSettingsButton()       { return settingsButton; }
    juce::Button& getRightTitle()           { return rightTitle; }
    LabeledSlider& getBrightnessSlider()    { return brightnessSlider; }
    DeviceBoxView& getDeviceBoxView()       { return deviceBoxView; }
    juce::Button& getCompareButton (bool b) { return b ? compareBButton : compareAButton; }
    juce::Button& getCopyButton()           { return copyButton; }

    /** Replaces the extra panel that follows the editor's layout and clicks. */
    void setFactoryPanel (std::unique_ptr<FactoryPanel> panel);

private:
    void setUpTitle (juce::DrawableButton&, const char* data, int size);
    void setUpComboBox (juce::ComboBox&);
    void showMode (int mode);
    void setRightChannelEnabled (bool shouldBeEnabled);
    void applyScaling();
    void showCompare();
    void setFocusOrder();
    void setTooltips();
    void explainMode (int mode);
    void saveWithDialog (ChannelPanel& panel);
    static void saveMenuFinished (int result, AudioPluginAudioProcessorEditor* editor);

    static void menuFinished (int result, AudioPluginAudioProcessorEditor* editor);
    static void copyMenuFinished (int result, AudioPluginAudioProcessorEditor* editor);

    //==============================================================================
    // First, so that every component below finds the program's typeface, and
    // last to go.
    juce::SharedResourcePointer<ProgramLookAndFeel> programLook;

    AudioPluginAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;

    ChannelPanel leftPanel;
    ChannelPanel rightPanel;

    // The looks outlive the components below that use them.
    ButtonLookAndFeel buttonLook;
    TextButtonLookAndFeel textButtonLook;
    ComboBoxLookAndFeel comboLook;

    LabeledSlider brightnessSlider { "Brightness", this };

    juce::DrawableButton leftTitle { "leftTitle", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::DrawableButton rightTitle { "rightTitle", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };

    juce::ComboBox deviceBox { "device" };
    HidControlThread* controlThread = nullptr;
    DeviceBoxView deviceBoxView { deviceBox, processor.deviceWatcher, juce::Colours::white, 0.6f };

    juce::ComboBox scalingBox { "scaling" };
    juce::DrawableButton settingsButton { "settingsButton", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize };
    juce::Label versionLabel { "version", {} };
    juce::Label infoLabel { "info", {} };

    ModeSelector modeSelector { parameters };

    // The compare row: which of the settings A and B is shown, and their copies.
    juce::TextButton compareAButton { "compare_a" };
    juce::TextButton compareBButton { "compare_b" };
    juce::TextButton copyButton { "compare_copy" };

    std::unique_ptr<FactoryPanel> factoryPanel;

    /** The thread the editor was made on, asked about without a lock from a host's audio thread. */
    const juce::Thread::ThreadID messageThread = juce::Thread::getCurrentThreadId();

    /** Until then the status line keeps a message of the user's action, such as an import. */
    juce::uint32 statusHeldUntilMs = 0;
    static constexpr juce::uint32 statusHoldMs = 5000;

    FocusOutline focusOutline { *this };
    juce::TooltipWindow tooltipWindow { this, 700 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessorEditor)
};
