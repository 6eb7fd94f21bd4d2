/*
 * Ties the mode buttons to one parameter in both directions. A click stores the button's position
 * in the selector's list as the mode; a change of the parameter comes back through showMode(),
 * which lights the button, enables or greys the right channel and sets the tooltips. Changes made
 * on the message thread arrive through the parameter listener, others through the processor's
 * change broadcaster. setUp() has to run after construction, with the right panel already set up,
 * because it registers the listeners and shows the stored mode.
 */
#include "ChannelModeView.h"

#include "BinaryData.h"

#include <algorithm>

namespace
{
    constexpr int modeRadioGroup = 1001;
}

ChannelModeView::ChannelModeView (AudioPluginAudioProcessor& p, juce::AudioProcessorValueTreeState& parameterTree,
                                  ModeSelector& modeSelector, ChannelPanel& right, juce::Button& left, juce::Button& rightTitleButton)
    : processor (p),
      parameters (parameterTree),
      selector (modeSelector),
      rightPanel (right),
      leftTitle (left),
      rightTitle (rightTitleButton)
{
}

// Undoes what setUp() registered; the selector, processor and parameters are held by reference and
// must still exist here.
ChannelModeView::~ChannelModeView()
{
    parameters.removeParameterListener (ParameterSet::modeId, this);
    processor.modeChangedElsewhere.removeChangeListener (this);

    for (auto* button : selector.getButtons())
        button->removeListener (this);
}

void ChannelModeView::setUp (juce::Component& parent)
{
    using namespace BinaryData;

    struct ModeArtwork { juce::DrawableButton& button; const char* data; int size; const char* name; };
    const ModeArtwork modeArtwork[] {
        { selector.dualMonoButton, dual_mono_button_svg, dual_mono_button_svgSize, "Dual Mono" },
        { selector.stereoButton, stereo_button_svg, stereo_button_svgSize, "Stereo" },
        { selector.midSideButton, mid_button_svg, mid_button_svgSize, "Mid Side" }
    };

    for (auto& m : modeArtwork)
    {
        parent.addAndMakeVisible (m.button);
        m.button.setLookAndFeel (&selector.look);
        m.button.addListener (this);
        m.button.setClickingTogglesState (true);
        m.button.setImages (juce::Drawable::createFromImageData (m.data, (size_t) m.size).get());
        // Within one parent, turning on a button of a group turns the others off, so one mode is
        // lit at a time.
        m.button.setRadioGroupId (modeRadioGroup);
        m.button.setTooltip (m.name);
    }

    parameters.addParameterListener (ParameterSet::modeId, this);
    processor.modeChangedElsewhere.addChangeListener (this);

    if (auto* mode = parameters.getParameter (ParameterSet::modeId))
    {
        // getValue() is the 0 to 1 form: in a range of 0 to 2 with steps of 1, 0.5 becomes 1.
        // Snapping comes before the cast, which would cut 1.99 down to 1.
        const auto& range = mode->getNormalisableRange();
        showMode ((int) range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, mode->getValue()))));
    }
}

//==============================================================================
void ChannelModeView::buttonClicked (juce::Button* button)
{
    const auto buttons = selector.getButtons();
    const auto mode = std::find (buttons.begin(), buttons.end(), button) - buttons.begin();

    if (button->getToggleState())
        selector.setMode ((float) mode);

    // JUCE also reports the button that the group turns off. On a switch to Stereo that report
    // comes first and enables the right channel, then Stereo's own greys it. On leaving Stereo,
    // its report changes nothing and the newly lit button enables the channel.
    if (button != &selector.stereoButton)
        setRightChannelEnabled (true);
    else if (button->getToggleState())
        setRightChannelEnabled (false);
}

void ChannelModeView::parameterChanged (const juce::String& parameterId, float newValue)
{
    if (parameterId != ParameterSet::modeId)
        return;

    // Components are touched only on the message thread, and a host's audio
    // thread must not post: a change on any other thread reaches the view
    // through the processor's modeChangedElsewhere. The framework's own
    // question for the message thread takes a lock.
    if (juce::Thread::getCurrentThreadId() == messageThread)
        showMode ((int) newValue);
}

void ChannelModeView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Reads the value now rather than at the time of the change, so changes merged into one
    // callback show the latest mode.
    showMode (juce::roundToInt (processor.modeValue.load()));
}

void ChannelModeView::showMode (int mode)
{
    const auto buttons = selector.getButtons();

    // A mode without a button leaves the view as it was.
    if (! juce::isPositiveAndBelow (mode, (int) buttons.size()))
        return;

    auto* button = buttons[(size_t) mode];

    // Without a notification, lighting the button does not come back through buttonClicked() and
    // store the mode again.
    if (! button->getToggleState())
        button->setToggleState (true, juce::dontSendNotification);

    // In Stereo the right channel follows the left, so its controls are unlinked.
    setRightChannelEnabled (mode != (int) ParameterSet::Mode::stereo);
    explainMode (mode);
}

void ChannelModeView::explainMode (int mode)
{
    // A greyed control shows its tooltip too: the right channel says why it is greyed.
    const auto stereo = mode == (int) ParameterSet::Mode::stereo;
    const juce::String followsLeft ("In Stereo the right channel follows the left: choose Dual Mono or Mid Side to set it apart");
    // The empty tip clears the text from knobs and toggles outside Stereo; the preset row has
    // tooltips of its own, which onRightChannelFree brings back.
    const auto tip = stereo ? followsLeft : juce::String();

    for (int i = 0; i < KnobGroup::numKnobs; ++i)
        rightPanel.getKnobs().getKnob (i).setTooltip (tip);

    for (int i = 0; i < ChannelPanel::numToggles; ++i)
        rightPanel.getToggle (i).setTooltip (tip);

    if (stereo)
        for (auto* c : std::initializer_list<juce::SettableTooltipClient*> { &rightPanel.getPreviousButton(), &rightPanel.getNextButton(),
                                                                            &rightPanel.getReloadButton(), &rightPanel.getSaveButton(),
                                                                            &rightPanel.getPresetBox() })
            c->setTooltip (followsLeft);
    else if (onRightChannelFree != nullptr)
        onRightChannelFree();

    const auto midSide = mode == (int) ParameterSet::Mode::midSide;
    leftTitle.setTooltip (midSide ? "In Mid Side this channel sets the mid signal (the sum of both inputs)" : "");
    // Mid Side gives the side text, Stereo the reason for the greying, Dual Mono none.
    rightTitle.setTooltip (midSide ? "In Mid Side this channel sets the side signal (the difference of both inputs)"
                                   : stereo ? followsLeft : juce::String());
}

void ChannelModeView::setRightChannelEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled)
        rightPanel.enableControls();
    else
        rightPanel.disableControls();

    rightTitle.setEnabled (shouldBeEnabled);
}
