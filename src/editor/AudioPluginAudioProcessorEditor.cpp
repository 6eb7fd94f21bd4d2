#include "AudioPluginAudioProcessorEditor.h"

#include "BinaryData.h"
#include "NullPanel.h"
#include "ParameterSet.h"
#include "ProductInfo.h"

const juce::Colour AudioPluginAudioProcessorEditor::infoColour { 0xff7f7f7f };
const juce::Colour AudioPluginAudioProcessorEditor::warningColour { 0xfff3818f };

namespace
{
    const juce::Colour backgroundColour { 0xff2b2b2b };
    const juce::Colour lineColour { 0xff3f4040 };

    constexpr int modeRadioGroup = 1001;
    constexpr int compareRadioGroup = 1002;
    constexpr int rightPanelOffset = 550;

    const juce::StringArray scalingChoices { "70%", "80%", "90%", "100%", "110%", "120%", "130%", "140%", "150%" };
    constexpr int unscaledItemId = 4;

    const juce::String connectedText { "Connected to Vostrel TQ9 version: " };
    const juce::String noUnitText = juce::String ("No TQ9 found; ") + ProductInfo::noUnitHint;

    std::unique_ptr<juce::Drawable> drawableFrom (const char* data, int size)
    {
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }
}

//==============================================================================
AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor& p,
                                                                  juce::AudioProcessorValueTreeState& parameterTree,
                                                                  HidControlThread* thread,
                                                                  const juce::File& presetFolder,
                                                                  const juce::File& logFolder)
    : AudioProcessorEditor (p),
      processor (p),
      parameters (parameterTree),
      leftPanel (parameterTree, ParameterSet::sideName (ParameterSet::Side::left), presetFolder, logFolder),
      rightPanel (parameterTree, ParameterSet::sideName (ParameterSet::Side::right), presetFolder, logFolder),
      controlThread (thread)
{
    using namespace BinaryData;

    addAndMakeVisible (infoLabel);
    infoLabel.setText ("Info: ", juce::dontSendNotification);
    infoLabel.setColour (juce::Label::textColourId, infoColour);
    infoLabel.setJustificationType (juce::Justification::left);
    infoLabel.setFont (juce::Font (16.0f));

    factoryPanel = std::make_unique<NullPanel>();
    setSize (editorWidth, editorHeight);

    // The two panels draw the same artwork.
    ArtworkCache artwork;
    leftPanel.setUp (this, this, *this, controlThread, artwork);
    rightPanel.setUp (this, this, *this, controlThread, artwork);
    // Both preset boxes follow every save, rename, delete and import.
    leftPanel.setOtherPanel (rightPanel);
    rightPanel.setOtherPanel (leftPanel);

    for (auto* panel : { &leftPanel, &rightPanel })
        panel->getKnobs().onValueRefused = [this] (const juce::String& why) { showWarning (why); };

    setUpTitle (leftTitle, title_svg, title_svgSize);
    setUpTitle (rightTitle, title_right_svg, title_right_svgSize);

    struct ModeArtwork { juce::DrawableButton& button; const char* data; int size; };
    const ModeArtwork modeArtwork[] {
        { modeSelector.dualMonoButton, dual_mono_button_svg, dual_mono_button_svgSize },
        { modeSelector.stereoButton, stereo_button_svg, stereo_button_svgSize },
        { modeSelector.midSideButton, mid_button_svg, mid_button_svgSize }
    };

    for (auto& m : modeArtwork)
    {
        addAndMakeVisible (m.button);
        m.button.setLookAndFeel (&modeSelector.look);
        m.button.addListener (this);
        m.button.setClickingTogglesState (true);
        m.button.setImages (drawableFrom (m.data, m.size).get());
        m.button.setRadioGroupId (modeRadioGroup);
    }

    setUpComboBox (deviceBox);

    setUpComboBox (scalingBox);
    scalingBox.addItemList (scalingChoices, 1);
    scalingBox.setSelectedId (unscaledItemId, juce::sendNotificationAsync);

    addAndMakeVisible (settingsButton);
    settingsButton.setLookAndFeel (&textButtonLook);
    settingsButton.addListener (this);
    settingsButton.setClickingTogglesState (false);
    const auto settingsImage = drawableFrom (settings_svg, settings_svgSize);
    settingsButton.setImages (settingsImage.get(), settingsImage.get(), nullptr, nullptr,
                              settingsImage.get(), settingsImage.get());
    settingsButton.setConnectedEdges (juce::Button::ConnectedOnRight);

    addAndMakeVisible (versionLabel);
    versionLabel.setText ("V" + juce::String (ProductInfo::version) + " Beta", juce::dontSendNotification);
    versionLabel.setColour (juce::Label::textColourId, infoColour);
    versionLabel.setJustificationType (juce::Justification::right);
    versionLabel.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 20.0f));

    for (auto* button : { &compareAButton, &compareBButton, &copyButton })
    {
        addAndMakeVisible (button);
        button->setLookAndFeel (&textButtonLook);
        button->addListener (this);
    }

    compareAButton.setButtonText ("A");
    compareBButton.setButtonText ("B");
    copyButton.setButtonText ("Copy");

    for (auto* button : { &compareAButton, &compareBButton })
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (compareRadioGroup);
    }

    compareAButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    compareBButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    processor.history.addChangeListener (this);
    showCompare();

    // Undo and the other keys reach the editor from whichever control has the
    // focus; Tab moves among the controls inside it.
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    addChildComponent (focusOutline);
    setTooltips();
    setFocusOrder();

    parameters.addParameterListener (ParameterSet::modeId, this);
    processor.modeChangedElsewhere.addChangeListener (this);

    // The box shows the chosen unit, present or not, for example the one a
    // restored state chose. Its asynchronous change arrives after
    // construction: "None" disconnects, any other unit connects.
    deviceBoxView.showUnits();

    if (auto* mode = parameters.getParameter (ParameterSet::modeId))
    {
        const auto& range = mode->getNormalisableRange();
        parameterChanged (ParameterSet::modeId,
                          range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, mode->getValue()))));
    }

    startTimer (1000);
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    parameters.removeParameterListener (ParameterSet::modeId, this);
    processor.modeChangedElsewhere.removeChangeListener (this);
    processor.history.removeChangeListener (this);
    factoryPanel = nullptr;

    for (auto* button : std::initializer_list<juce::Button*> { &leftTitle, &rightTitle, &settingsButton,
                                                               &compareAButton, &compareBButton, &copyButton })
        button->setLookAndFeel (nullptr);

    deviceBox.setLookAndFeel (nullptr);
    scalingBox.setLookAndFeel (nullptr);
}

void AudioPluginAudioProcessorEditor::setUpTitle (juce::DrawableButton& title, const char* data, int size)
{
    addAndMakeVisible (title);
    title.setLookAndFeel (&buttonLook);
    // A title does nothing when clicked: Tab passes it by.
    title.setWantsKeyboardFocus (false);
    title.setImages (drawableFrom (data, size).get());
}

void AudioPluginAudioProcessorEditor::setUpComboBox (juce::ComboBox& box)
{
    addAndMakeVisible (box);
    box.setLookAndFeel (&comboLook);
    box.setJustificationType (juce::Justification::centred);
    box.addListener (this);
    box.setSelectedId (1, juce::sendNotificationAsync);
}

void AudioPluginAudioProcessorEditor::setFactoryPanel (std::unique_ptr<FactoryPanel> panel)
{
    factoryPanel = panel != nullptr ? std::move (panel) : std::make_unique<NullPanel>();
}

//==============================================================================
void AudioPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (lineColour);
    g.drawLine (0.0f, 34.0f, (float) editorWidth, 34.0f, 1.0f);
    g.drawLine (0.0f, 625.0f, (float) editorWidth, 625.0f, 1.0f);
}

void AudioPluginAudioProcessorEditor::resized()
{
    constexpr auto w = editorWidth;
    constexpr auto h = editorHeight;

    leftPanel.layOut (0);
    rightPanel.layOut (rightPanelOffset);

    leftTitle.setBounds (30, 28, 500, 100);
    rightTitle.setBounds (580, 28, 500, 100);
    deviceBox.setBounds (480, 5, 160, 25);
    scalingBox.setBounds (w - 65, h - 30, 60, 25);
    settingsButton.setBounds (w - 90, h - 30, 25, 25);
    versionLabel.setBounds (w - 180, h - 33, 90, 30);
    infoLabel.setBounds (2, h - 33, 800, 30);

    modeSelector.dualMonoButton.setBounds (480, 128, 50, 50);
    modeSelector.stereoButton.setBounds (530, 128, 50, 50);
    modeSelector.midSideButton.setBounds (580, 128, 50, 50);

    // In the top bar, left of the left channel's preset row.
    compareAButton.setBounds (10, 5, 25, 25);
    compareBButton.setBounds (35, 5, 25, 25);
    copyButton.setBounds (68, 5, 58, 25);

    setFocusOrder();
    focusOutline.follow();
    factoryPanel->onEditorResized();
}

void AudioPluginAudioProcessorEditor::setFocusOrder()
{
    // Reading order: the top bar, the mode buttons, the left channel, the
    // right channel, then the bottom bar; within each, by rows.
    const auto sectionOf = [] (juce::Rectangle<int> b)
    {
        if (b.getBottom() <= 34)
            return 0;

        if (b.getY() >= 625)
            return 4;

        if (b.getX() >= 480 && b.getRight() <= 630 && b.getY() < 180)
            return 1;

        return b.getCentreX() < rightPanelOffset ? 2 : 3;
    };

    // Every child is numbered: a greyed control takes no focus now but may later.
    std::vector<juce::Component*> controls (getChildren().begin(), getChildren().end());

    const auto key = [&sectionOf] (juce::Component* c)
    {
        const auto b = c->getBounds();
        return std::make_tuple (sectionOf (b), b.getY(), b.getX());
    };

    std::stable_sort (controls.begin(), controls.end(), [&key] (auto* a, auto* b) { return key (a) < key (b); });

    for (size_t i = 0; i < controls.size(); ++i)
        controls[i]->setExplicitFocusOrder ((int) i + 1);
}

//==============================================================================
void AudioPluginAudioProcessorEditor::setTooltips()
{
    modeSelector.dualMonoButton.setTooltip ("Dual Mono");
    modeSelector.stereoButton.setTooltip ("Stereo");
    modeSelector.midSideButton.setTooltip ("Mid Side");
    settingsButton.setTooltip ("Settings: auto connect, brightness, undo and redo, keyboard shortcuts, about");
    scalingBox.setTooltip ("Display scale");
    compareAButton.setTooltip ("Show setting A");
    compareBButton.setTooltip ("Show setting B");
    copyButton.setTooltip ("Copy A to B, or B to A");
    deviceBox.setTooltip (describeUnit (deviceBox.getText(), false));

    for (auto* panel : { &leftPanel, &rightPanel })
    {
        panel->getPreviousButton().setTooltip ("Previous preset (Page Up)");
        panel->getNextButton().setTooltip ("Next preset (Page Down)");
        panel->getReloadButton().setTooltip ("Load the preset again");
        panel->getSaveButton().setTooltip ("Save this channel as a preset (Ctrl+S)");
        panel->getPresetBox().setTooltip ("The channel's presets; rename, delete, show the folder and export "
                                          "at the end of the list or with a right click");
    }
}

juce::String AudioPluginAudioProcessorEditor::describeUnit (const juce::String& boxText, bool connected)
{
    if (boxText.isEmpty() || boxText == DeviceWatcher::noDeviceText)
        return "No unit chosen";

    // The box names a unit "Vostrel_TQ9 <serial>" and may cut it off.
    const auto serial = boxText.fromFirstOccurrenceOf (" ", false, false);
    return juce::String ("Vostrel TQ9, serial ") + (serial.isNotEmpty() ? serial : boxText)
         + (connected ? "" : " (not connected)");
}

void AudioPluginAudioProcessorEditor::explainMode (int mode)
{
    // A greyed control shows its tooltip too: the right channel says why it is greyed.
    const auto stereo = mode == (int) ParameterSet::Mode::stereo;
    const juce::String followsLeft ("In Stereo the right channel follows the left: choose Dual Mono or Mid Side to set it apart");
    auto& right = rightPanel;

    for (int i = 0; i < KnobGroup::numKnobs; ++i)
        right.getKnobs().getKnob (i).setTooltip (stereo ? followsLeft : juce::String());

    for (int i = 0; i < ChannelPanel::numToggles; ++i)
        right.getToggle (i).setTooltip (stereo ? followsLeft : juce::String());

    if (stereo)
        for (auto* c : std::initializer_list<juce::SettableTooltipClient*> { &right.getPreviousButton(), &right.getNextButton(),
                                                                            &right.getReloadButton(), &right.getSaveButton(),
                                                                            &right.getPresetBox() })
            c->setTooltip (followsLeft);
    else
        setTooltips();

    const auto midSide = mode == (int) ParameterSet::Mode::midSide;
    leftTitle.setTooltip (midSide ? "In Mid Side this channel sets the mid signal (the sum of both inputs)" : "");
    rightTitle.setTooltip (midSide ? "In Mid Side this channel sets the side signal (the difference of both inputs)"
                                   : stereo ? followsLeft : juce::String());
}

void AudioPluginAudioProcessorEditor::setRightChannelEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled)
        rightPanel.enableControls();
    else
        rightPanel.disableControls();

    rightTitle.setEnabled (shouldBeEnabled);
}

void AudioPluginAudioProcessorEditor::showMode (int mode)
{
    const auto buttons = modeSelector.getButtons();

    if (! juce::isPositiveAndBelow (mode, (int) buttons.size()))
        return;

    auto* button = buttons[(size_t) mode];

    if (! button->getToggleState())
        button->setToggleState (true, juce::dontSendNotification);

    // In Stereo the right channel follows the left, so its controls are unlinked.
    setRightChannelEnabled (mode != (int) ParameterSet::Mode::stereo);
    explainMode (mode);
}

void AudioPluginAudioProcessorEditor::parameterChanged (const juce::String& parameterId, float newValue)
{
    if (parameterId != ParameterSet::modeId)
        return;

    // Components are touched only on the message thread, and a host's audio
    // thread must not post: a change on any other thread reaches the editor
    // through the processor's modeChangedElsewhere. The framework's own
    // question for the message thread takes a lock.
    if (juce::Thread::getCurrentThreadId() == messageThread)
        showMode ((int) newValue);
}

void AudioPluginAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &leftPanel.getSaveButton())
        leftPanel.savePresetWithDialog (rightPanel.getPresetBox());
    else if (button == &rightPanel.getSaveButton())
        rightPanel.savePresetWithDialog (leftPanel.getPresetBox());

    const auto modeButtons = modeSelector.getButtons();

    for (size_t mode = 0; mode < modeButtons.size(); ++mode)
    {
        if (button != modeButtons[mode])
            continue;

        if (button->getToggleState())
            modeSelector.setMode ((float) mode);

        if (button != &modeSelector.stereoButton)
            setRightChannelEnabled (true);
        else if (button->getToggleState())
            setRightChannelEnabled (false);
    }

    if (button == &compareAButton || button == &compareBButton)
    {
        if (button->getToggleState())
            processor.history.showSetting (button == &compareBButton);
    }
    else if (button == &copyButton)
    {
        createCopyMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (copyButton),
                                        juce::ModalCallbackFunction::forComponent (copyMenuFinished, this));
    }

    factoryPanel->onEditorButtonClicked (*button);

    if (button == &settingsButton)
        showSettingsMenu();
}

void AudioPluginAudioProcessorEditor::showCompare()
{
    const auto showingB = processor.history.isShowingB();
    compareAButton.setToggleState (! showingB, juce::dontSendNotification);
    compareBButton.setToggleState (showingB, juce::dontSendNotification);
}

void AudioPluginAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &processor.modeChangedElsewhere)
        showMode (juce::roundToInt (processor.modeValue.load()));
    else
        showCompare();
}

juce::PopupMenu AudioPluginAudioProcessorEditor::createCopyMenu()
{
    juce::PopupMenu menu;
    menu.addItem (copyAToBItem, "copy A to B");
    menu.addItem (copyBToAItem, "copy B to A");
    return menu;
}

void AudioPluginAudioProcessorEditor::copyMenuFinished (int result, AudioPluginAudioProcessorEditor* editor)
{
    if (editor != nullptr)
        editor->handleCopyMenuResult (result);
}

void AudioPluginAudioProcessorEditor::handleCopyMenuResult (int result)
{
    if (result == copyAToBItem)
        processor.history.copyAToB();
    else if (result == copyBToAItem)
        processor.history.copyBToA();
}

bool AudioPluginAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    const auto command = ModifierKeys::commandModifier;

    auto* channel = getChannelWithFocus();

    if (key == KeyPress ('z', command, 0))
    {
        processor.history.undo();
    }
    else if (key == KeyPress ('z', command | ModifierKeys::shiftModifier, 0) || key == KeyPress ('y', command, 0))
    {
        processor.history.redo();
    }
    else if (key == KeyPress ('s', command, 0))
    {
        if (channel != nullptr)
        {
            saveWithDialog (*channel);
        }
        else
        {
            juce::PopupMenu menu;
            menu.addSectionHeader ("Save which channel as a preset?");
            menu.addItem (saveLeftItem, "Left Channel", leftPanel.getSaveButton().isEnabled());
            menu.addItem (saveRightItem, "Right Channel", rightPanel.getSaveButton().isEnabled());
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (settingsButton),
                                juce::ModalCallbackFunction::forComponent (saveMenuFinished, this));
        }
    }
    else if ((key == KeyPress::pageUpKey || key == KeyPress::pageDownKey) && channel != nullptr)
    {
        if (channel->getPresetBox().isEnabled())
            channel->buttonClicked (key == KeyPress::pageUpKey ? &channel->getPreviousButton() : &channel->getNextButton());
    }
    else if (key == KeyPress ('q', command, 0) && juce::JUCEApplicationBase::isStandaloneApp())
    {
        // As the window's close button: the session is saved on the way out.
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }
    else
    {
        return false;
    }

    // Taken even when there is nothing to do, so that a host does not act on it too.
    return true;
}

ChannelPanel* AudioPluginAudioProcessorEditor::getChannelWithFocus()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr)
        return nullptr;

    for (auto* panel : { &leftPanel, &rightPanel })
    {
        std::vector<juce::Component*> controls { &panel->getPresetBox(), &panel->getPreviousButton(), &panel->getNextButton(),
                                                 &panel->getSaveButton(), &panel->getReloadButton() };

        for (int i = 0; i < KnobGroup::numKnobs; ++i)
            controls.push_back (&panel->getKnobs().getKnob (i));

        for (int i = 0; i < ChannelPanel::numToggles; ++i)
            controls.push_back (&panel->getToggle (i));

        for (auto* control : controls)
            if (control == focused || control->isParentOf (focused))
                return panel;
    }

    return nullptr;
}

void AudioPluginAudioProcessorEditor::saveWithDialog (ChannelPanel& panel)
{
    if (! panel.getSaveButton().isEnabled())
        return;

    auto& other = &panel == &leftPanel ? rightPanel : leftPanel;
    panel.savePresetWithDialog (other.getPresetBox());
}

void AudioPluginAudioProcessorEditor::saveMenuFinished (int result, AudioPluginAudioProcessorEditor* editor)
{
    if (editor == nullptr || result == 0)
        return;

    editor->saveWithDialog (result == saveLeftItem ? editor->leftPanel : editor->rightPanel);
}

std::vector<std::pair<juce::String, juce::String>> AudioPluginAudioProcessorEditor::getShortcuts()
{
    std::vector<std::pair<juce::String, juce::String>> shortcuts {
        { "Undo", "Ctrl+Z" },
        { "Redo", "Ctrl+Shift+Z, Ctrl+Y" },
        { "Save the focused channel as a preset", "Ctrl+S" },
        { "Previous preset of the focused channel", "Page Up" },
        { "Next preset of the focused channel", "Page Down" },
        { "Next control, previous control", "Tab, Shift+Tab" },
        { "Turn the focused knob by one step", "Arrow keys" },
        { "Type a value into the focused knob, or switch the focused button", "Return" }
    };

    if (juce::JUCEApplicationBase::isStandaloneApp())
        shortcuts.emplace_back ("Quit", "Ctrl+Q");

    return shortcuts;
}

bool AudioPluginAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (auto& path : files)
        if (juce::File::isAbsolutePath (path)
            && juce::File (path).hasFileExtension (leftPanel.getPresetManager().getPresetExtension()))
            return true;

    return false;
}

void AudioPluginAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // The folder is shared, so either panel imports; both boxes follow. Files
    // whose names are taken are asked about afterwards and not counted here.
    const auto listedBefore = leftPanel.getPresetManager().getPresetNames().size();

    if (const auto imported = leftPanel.importPresetFiles (files); imported.failed())
        ChannelPanel::showImportFailure (imported);
    else if (const auto added = leftPanel.getPresetManager().getPresetNames().size() - listedBefore; added > 0)
    {
        showInfo (juce::String (added) + (added == 1 ? " preset" : " presets") + " imported");
        // Read at leisure, before the connection state takes the line back.
        statusHeldUntilMs = juce::Time::getMillisecondCounter() + statusHoldMs;
    }
}

void AudioPluginAudioProcessorEditor::parentHierarchyChanged()
{
    // Keys work from the moment the window opens, before any click in it.
    if (isShowing() && ! hasKeyboardFocus (true))
        grabKeyboardFocus();
}

void AudioPluginAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &deviceBox)
    {
        if (controlThread == nullptr)
            return;

        const auto name = deviceBox.getText();
        processor.deviceWatcher.chooseUnit (name);
        deviceBox.setTooltip (describeUnit (name, controlThread->isConnected()));

        if (name == DeviceWatcher::noDeviceText)
            showInfo ("Disconnected");
    }
    else if (box == &scalingBox)
    {
        applyScaling();
    }
}

void AudioPluginAudioProcessorEditor::applyScaling()
{
    const auto text = scalingBox.getText().upToFirstOccurrenceOf ("%", false, false);
    const auto percent = (float) text.getDoubleValue();

    // A scale of zero would make the window vanish; the box only offers 70 to 150.
    if (percent > 0.0f)
        juce::Desktop::getInstance().setGlobalScaleFactor (percent / 100.0f);

    setSize (editorWidth, editorHeight);
}

void AudioPluginAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &brightnessSlider.slider || controlThread == nullptr)
        return;

    ControlCommand command;
    command.kind = CommandKind::setBrightness;
    command.control = ControlMap::brightnessControl;
    command.value = (float) brightnessForSliderValue (slider->getValue());
    controlThread->queueCommand (command);
}

int AudioPluginAudioProcessorEditor::brightnessForSliderValue (double sliderValue)
{
    // Through single precision, so that 100 gives 255 and not 254.
    return (int) (float) (sliderValue * 2.55);
}

//==============================================================================
void AudioPluginAudioProcessorEditor::showInfo (const juce::String& text)
{
    infoLabel.setColour (juce::Label::textColourId, infoColour);
    infoLabel.setText ("Info: " + text, juce::dontSendNotification);
}

void AudioPluginAudioProcessorEditor::showWarning (const juce::String& text)
{
    infoLabel.setColour (juce::Label::textColourId, warningColour);
    infoLabel.setText ("Warning: " + text, juce::dontSendNotification);
    // Read at leisure, before the connection state takes the line back.
    statusHeldUntilMs = juce::Time::getMillisecondCounter() + statusHoldMs;
}

void AudioPluginAudioProcessorEditor::timerCallback()
{
    if (controlThread == nullptr)
        return;

    deviceBox.setTooltip (describeUnit (deviceBox.getText(), controlThread->isConnected()));
    deviceBoxView.showConnection (controlThread->isConnected());

    if (juce::Time::getMillisecondCounter() < statusHeldUntilMs)
        return;

    if (! controlThread->isConnected())
    {
        // A unit that is there but cannot be opened says why; where no unit
        // was ever seen, a newcomer learns how to try the program anyway.
        const auto problem = controlThread->getConnectionProblem();

        if (problem.isNotEmpty())
            showInfo (problem);
        else if (processor.deviceWatcher.getKnownNames().isEmpty())
            showInfo (noUnitText);
        else
            showInfo ("Disconnected");
    }
    else
    {
        const auto version = controlThread->getFirmwareVersion();

        if (version.isCompatible())
        {
            showInfo (connectedText + version.toString());
        }
        else
        {
            infoLabel.setColour (juce::Label::textColourId, warningColour);
            infoLabel.setText ("Warning: " + connectedText + version.toString()
                                   + " (Incompatible!), update firmware version!",
                               juce::dontSendNotification);
        }
    }
}

//==============================================================================
juce::PopupMenu AudioPluginAudioProcessorEditor::createSettingsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (aboutItem, juce::translate ("About Vostrel TQ9 Control"));
    menu.addItem (autoConnectItem, juce::translate ("Auto Connect"), true, processor.autoConnect);
    menu.addCustomItem (brightnessItem, brightnessSlider, 100, 20, false, nullptr, "Brightness");
    menu.addItem (restoreHardwareStateItem, juce::translate ("Restore Hardware State"));
    menu.addSeparator();

    const auto addKeyItem = [&menu] (int id, const juce::String& text, bool enabled, const juce::String& keys)
    {
        juce::PopupMenu::Item item (text);
        item.itemID = id;
        item.isEnabled = enabled;
        item.shortcutKeyDescription = keys;
        menu.addItem (std::move (item));
    };

    addKeyItem (undoItem, juce::translate ("Undo"), processor.history.canUndo(), "Ctrl+Z");
    addKeyItem (redoItem, juce::translate ("Redo"), processor.history.canRedo(), "Ctrl+Shift+Z");

    juce::PopupMenu keys;

    for (auto& [what, shortcut] : getShortcuts())
    {
        juce::PopupMenu::Item item (what);
        item.isEnabled = false;
        item.shortcutKeyDescription = shortcut;
        keys.addItem (std::move (item));
    }

    menu.addSubMenu (juce::translate ("Keyboard Shortcuts"), keys);
    return menu;
}

void AudioPluginAudioProcessorEditor::showSettingsMenu()
{
    createSettingsMenu().showMenuAsync (juce::PopupMenu::Options(),
                                        juce::ModalCallbackFunction::forComponent (menuFinished, this));
}

void AudioPluginAudioProcessorEditor::menuFinished (int result, AudioPluginAudioProcessorEditor* editor)
{
    if (editor != nullptr)
        editor->handleMenuResult (result);
}

void AudioPluginAudioProcessorEditor::handleMenuResult (int result)
{
    switch (result)
    {
        case aboutItem:
            juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                              .withIconType (juce::MessageBoxIconType::NoIcon)
                                              .withTitle (getAboutTitle())
                                              .withMessage (getAboutText())
                                              .withButton ("OK"),
                                          nullptr);
            break;

        case autoConnectItem:
            // Saved with the state; it decides whether the next start connects.
            processor.autoConnect = ! processor.autoConnect;
            break;

        case undoItem:
            processor.history.undo();
            break;

        case redoItem:
            processor.history.redo();
            break;

        case restoreHardwareStateItem:
            if (controlThread != nullptr)
            {
                ControlCommand command;
                command.kind = CommandKind::restoreHardwareState;
                controlThread->queueCommand (command);
            }
            break;

        default:
            break;
    }
}

juce::String AudioPluginAudioProcessorEditor::getAboutTitle()
{
    return juce::String (ProductInfo::name) + " Beta " + ProductInfo::version;
}

juce::String AudioPluginAudioProcessorEditor::getAboutText()
{
    return juce::String ("The Vostrel TQ9 Control software gives you the ability to save and recall settings to the Vostrel TQ9 hardware connected by USB. "
                         "Vostrel TQ9 Control is available in several formats, please choose whichever best suits your workflow. \n \n Plugin: ")
         + describePluginFormats (juce::StringArray::fromTokens (TQ9_PLUGIN_FORMATS, ",", ""))
         + " \n"
           "The Vostrel TQ9 Control plugin can be inserted on an audio track as part of your DAW session (some DAWs also support plugins on clips or mixer channels). "
           "The plugin does not have to be on the same track that you use to route audio to and from your Vostrel TQ9 hardware but it probably makes sense to do this just to match your mental model and save an extra track. "
           "The Vostrel TQ9 Control plugin allows the digital audio to pass through unaltered. \n \n Standalone Application \n "
           "The standalone version of Vostrel TQ9 Control is much the same as the plugin version, except it does not live on an audio track in your DAW session it is its own application. "
           "This also communicates to the hardware by USB. \n \n For more information please visit "
         + ProductInfo::makerUrl;
}

juce::String AudioPluginAudioProcessorEditor::describePluginFormats (const juce::StringArray& formats)
{
    if (formats.size() < 2)
        return formats.joinIntoString ({});

    return formats.joinIntoString (", ", 0, formats.size() - 1) + " or " + formats[formats.size() - 1];
}
