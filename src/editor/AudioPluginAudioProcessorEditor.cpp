/*
 * Builds the plugin window and connects its parts. The constructor hands both channel panels, the
 * bars and the mode view their callbacks, then numbers the controls for Tab. Each resize places
 * everything at fixed coordinates, which also decide the Tab order, so layout and focus order must
 * change together. Clicks on the save buttons start a save with a dialog and, like every other
 * click the editor hears, go on to the extra panel; keys go to the command object. Dropped preset
 * files are imported through the left panel, since both panels share one folder.
 */
#include "AudioPluginAudioProcessorEditor.h"

#include "BinaryData.h"
#include "NullPanel.h"
#include "ParameterSet.h"

namespace
{
    const juce::Colour backgroundColour { 0xff2b2b2b };
    const juce::Colour lineColour { 0xff3f4040 };

    constexpr int rightPanelOffset = 550;
    constexpr int topBarHeight = 34;
    constexpr int statusBarTop = 625;
}

//==============================================================================
AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor& p,
                                                                  juce::AudioProcessorValueTreeState& parameterTree,
                                                                  HidControlThread* thread,
                                                                  const juce::File& presetFolder,
                                                                  const juce::File& logFolder)
    : AudioProcessorEditor (p),
      processor (p),
      leftPanel (parameterTree, ParameterSet::sideName (ParameterSet::Side::left), presetFolder, logFolder),
      rightPanel (parameterTree, ParameterSet::sideName (ParameterSet::Side::right), presetFolder, logFolder),
      modeSelector (parameterTree),
      commands (p, thread, leftPanel, rightPanel, statusBar.getSettingsButton()),
      settingsMenu (commands, thread),
      topBar (commands, p, thread),
      modeView (p, parameterTree, modeSelector, rightPanel, leftTitle, rightTitle),
      linkStatus (thread, p.deviceWatcher, topBar, statusBar)
{
    using namespace BinaryData;

    // Must exist before setSize(), which calls resized(), and that calls the extra panel without
    // testing for null.
    factoryPanel = std::make_unique<NullPanel>();
    addAndMakeVisible (statusBar);
    setSize (editorWidth, editorHeight);

    // The two panels draw the same artwork.
    ArtworkCache artwork;
    leftPanel.setUp (this, nullptr, *this, thread, artwork);
    rightPanel.setUp (this, nullptr, *this, thread, artwork);
    // Both preset boxes follow every save, rename, delete and import.
    leftPanel.setOtherPanel (rightPanel);
    rightPanel.setOtherPanel (leftPanel);

    for (auto* panel : { &leftPanel, &rightPanel })
        panel->getKnobs().onValueRefused = [this] (const juce::String& why) { showWarning (why); };

    setUpTitle (leftTitle, title_svg, title_svgSize);
    setUpTitle (rightTitle, title_right_svg, title_right_svgSize);

    addAndMakeVisible (topBar);
    topBar.holdPresetRow (leftPanel);
    topBar.holdPresetRow (rightPanel);
    topBar.onInfo = [this] (const juce::String& text) { showInfo (text); };

    modeView.onRightChannelFree = [this] { topBar.describePresetRow (rightPanel); };

    // The processor outlives this editor and names the channel by text, so the name is compared
    // with each panel's; the destructor takes the callback away again.
    processor.onPresetLoadedByCommand = [this] (const juce::String& channel, const juce::String& name)
    {
        for (auto* panel : { &leftPanel, &rightPanel })
            if (panel->getChannelName() == channel)
                panel->getPresetRow().showPresetLoadedElsewhere (name);
    };
    // Comes after onRightChannelFree is set and the preset rows are in the top bar: setUp() shows
    // the stored mode at once, which outside Stereo calls that callback.
    modeView.setUp (*this);

    statusBar.getSettingsButton().onClick = [this] { settingsMenu.show (*this); };
    statusBar.onScaleChanged = [this] { setSize (editorWidth, editorHeight); };

    for (auto* button : { &topBar.getCompareButton (false), &topBar.getCompareButton (true), &topBar.getCopyButton(),
                          &statusBar.getSettingsButton() })
        button->addListener (this);

    for (auto* button : modeSelector.getButtons())
        button->addListener (this);

    // The keys reach the editor from whichever control has the focus and did
    // not take them; Tab moves among the controls inside it.
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    addChildComponent (focusOutline);
    // resized() already numbered the children during setSize(), but most were added after it, so
    // they are numbered again now.
    setFocusOrder();
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    // The callback holds this editor's address: left in place, a preset loaded by command after
    // the window closes would call into a destroyed object.
    processor.onPresetLoadedByCommand = nullptr;
    factoryPanel = nullptr;

    for (auto* title : { &leftTitle, &rightTitle })
        title->setLookAndFeel (nullptr);
}

void AudioPluginAudioProcessorEditor::setUpTitle (juce::DrawableButton& title, const char* data, int size)
{
    addAndMakeVisible (title);
    title.setLookAndFeel (&buttonLook);
    // A title does nothing when clicked: Tab passes it by.
    title.setWantsKeyboardFocus (false);
    title.setImages (juce::Drawable::createFromImageData (data, (size_t) size).get());
}

void AudioPluginAudioProcessorEditor::setFactoryPanel (std::unique_ptr<FactoryPanel> panel)
{
    // Null puts a NullPanel in place, so resized() and buttonClicked() can call the panel without
    // a test.
    factoryPanel = panel != nullptr ? std::move (panel) : std::make_unique<NullPanel>();
}

//==============================================================================
void AudioPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (lineColour);
    g.drawLine (0.0f, (float) topBarHeight, (float) editorWidth, (float) topBarHeight, 1.0f);
    g.drawLine (0.0f, (float) statusBarTop, (float) editorWidth, (float) statusBarTop, 1.0f);
}

void AudioPluginAudioProcessorEditor::resized()
{
    // The top bar lies at the origin: the panels place their preset rows in it.
    topBar.setBounds (0, 0, editorWidth, topBarHeight);
    statusBar.setBounds (0, statusBarTop, editorWidth, editorHeight - statusBarTop);

    leftPanel.layOut (0);
    rightPanel.layOut (rightPanelOffset);

    // The right title sits one panel offset from the left one: 30 + 550 = 580.
    leftTitle.setBounds (30, 28, 500, 100);
    rightTitle.setBounds (580, 28, 500, 100);

    // The three buttons touch, from 480 to 630, across the seam between the panels at 550;
    // setFocusOrder() finds them by these numbers.
    modeSelector.dualMonoButton.setBounds (480, 128, 50, 50);
    modeSelector.stereoButton.setBounds (530, 128, 50, 50);
    modeSelector.midSideButton.setBounds (580, 128, 50, 50);

    setFocusOrder();
    focusOutline.follow();
    factoryPanel->onEditorResized();
}

void AudioPluginAudioProcessorEditor::setFocusOrder()
{
    // Reading order: the top bar, the mode buttons, the left channel, the
    // right channel, then the status bar; within each, by rows. Each bar
    // orders its own controls by rows.
    const auto sectionOf = [] (juce::Rectangle<int> b)
    {
        // The bottom edge decides here: a title starts at 28, above the bar's lower edge at 34,
        // but ends at 128 and so belongs to its channel.
        if (b.getBottom() <= topBarHeight)
            return 0;

        if (b.getY() >= statusBarTop)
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
        // Section first, then top edge, then left edge: the mode buttons share a top of 128, so
        // 480, 530 and 580 order them.
        return std::make_tuple (sectionOf (b), b.getY(), b.getX());
    };

    std::stable_sort (controls.begin(), controls.end(), [&key] (auto* a, auto* b) { return key (a) < key (b); });

    // Counting starts at 1 because JUCE takes 0 as no explicit order.
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i]->setExplicitFocusOrder ((int) i + 1);
}

//==============================================================================
void AudioPluginAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &leftPanel.getSaveButton())
        leftPanel.savePresetWithDialog (rightPanel.getPresetBox());
    else if (button == &rightPanel.getSaveButton())
        rightPanel.savePresetWithDialog (leftPanel.getPresetBox());

    factoryPanel->onEditorButtonClicked (*button);
}

bool AudioPluginAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    return commands.keyPressed (key);
}

// Focus already held by a child control counts, so a control in use keeps it when the window's
// parents change.
void AudioPluginAudioProcessorEditor::parentHierarchyChanged()
{
    // Keys work from the moment the window opens, before any click in it.
    if (isShowing() && ! hasKeyboardFocus (true))
        grabKeyboardFocus();
}

bool AudioPluginAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One preset file among those dragged is enough. The path is tested first because juce::File
    // expects an absolute one.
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

    // The count is the growth of the list: from 12 names to 14 it says "2 presets imported", to 13
    // "1 preset imported", and with no growth nothing is shown. A failure shows its own message
    // instead of a count.
    if (const auto imported = leftPanel.importPresetFiles (files); imported.failed())
        ChannelPanel::showImportFailure (imported);
    else if (const auto added = leftPanel.getPresetManager().getPresetNames().size() - listedBefore; added > 0)
        statusBar.showInfoForAWhile (juce::String (added) + (added == 1 ? " preset" : " presets") + " imported");
}
