/*
 * Builds the controls of one channel, places them in a parent and ties them to parameters and to
 * the control thread. setUp styles everything, hooks the preset row's two load callbacks and only
 * then links. A control's component name plus the channel name gives its parameter id, both for
 * linking and for sending, so renaming a control breaks both. A preset load runs between
 * holdSending and resumeSendingAndSendChannel, which queues the channel as a whole. The control
 * thread may be null, and then the sending methods do nothing.
 */
#include "ChannelPanel.h"

#include "BinaryData.h"
#include "ParameterSet.h"

ChannelPanel::ChannelPanel (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& channel,
                            const juce::File& presetFolder, const juce::File& logFolder)
    : knobs (parameterTree),
      parameters (&parameterTree),
      channelName (channel),
      presetRow (parameterTree, channel, presetFolder, logFolder)
{
}

ChannelPanel::~ChannelPanel()
{
    knobs.clearLooks();

    for (auto* button : toggles)
        button->setLookAndFeel (nullptr);

    // The divider is not in toggles, so the loop above does not reach it.
    divider.setLookAndFeel (nullptr);
}

//==============================================================================
void ChannelPanel::setUp (juce::Button::Listener* buttonListener, juce::Slider::Listener* sliderListener,
                          juce::Component& parent, HidControlThread* thread, ArtworkCache& artwork)
{
    using namespace BinaryData;
    const Artwork none;

    // Stored before anything is hooked up, since the load callbacks below read it when they run.
    controlThread = thread;

    // The divider has a single drawing, so its over, on and over-on states get empty artwork. It
    // takes no listener and does not toggle, and it stays out of toggles, so it never gets a
    // parameter.
    setUpImageButton (divider, { filter_divider_svg, filter_divider_svgSize }, none, none, none,
                      dividerLook, false, nullptr, parent, artwork);
    // A drawing, not a control: Tab passes it by.
    divider.setWantsKeyboardFocus (false);

    knobs.setUp (this, sliderListener, parent);

    inButton.setButtonText ("IN");
    insButton.setButtonText ("INS");

    for (auto* button : { &inButton, &insButton })
    {
        // The panel itself listens first of all, because its buttonClicked hands clicks on to the
        // preset row; the outside listener is optional and added separately.
        setUpTextButton (*button, inInsLook, this, parent);

        if (buttonListener != nullptr)
            button->addListener (buttonListener);
    }

    struct SwitchArtwork
    {
        juce::DrawableButton& button;
        Artwork normal, over, on, overOn;
    };

    // The two cut switches share one set of drawings; the band switches differ in colour: red for
    // lo, green for mid, magenta for hi. Each drawing is given as its data and its size in bytes,
    // and the two must match.
    const SwitchArtwork switches[] {
        { loCutSwitch, { switch_deact_svg, switch_deact_svgSize }, { switch_deact_over_svg, switch_deact_over_svgSize },
                       { switch_act_svg, switch_act_svgSize }, { switch_act_over_svg, switch_act_over_svgSize } },
        { hiCutSwitch, { switch_deact_svg, switch_deact_svgSize }, { switch_deact_over_svg, switch_deact_over_svgSize },
                       { switch_act_svg, switch_act_svgSize }, { switch_act_over_svg, switch_act_over_svgSize } },
        { loSwitch, { switch_deact_red_svg, switch_deact_red_svgSize }, { switch_deact_red_over_svg, switch_deact_red_over_svgSize },
                    { switch_act_red_svg, switch_act_red_svgSize }, { switch_act_red_over_svg, switch_act_red_over_svgSize } },
        { midSwitch, { switch_deact_green_svg, switch_deact_green_svgSize }, { switch_deact_green_over_svg, switch_deact_green_over_svgSize },
                     { switch_act_green_svg, switch_act_green_svgSize }, { switch_act_green_over_svg, switch_act_green_over_svgSize } },
        { hiSwitch, { switch_deact_magenta_svg, switch_deact_magenta_svgSize }, { switch_deact_magenta_over_svg, switch_deact_magenta_over_svgSize },
                    { switch_act_magenta_svg, switch_act_magenta_svgSize }, { switch_act_magenta_over_svg, switch_act_magenta_over_svgSize } }
    };

    // The table is const, but its button member is a reference, so the button behind it can still
    // be changed.
    for (auto& s : switches)
    {
        setUpImageButton (s.button, s.normal, s.over, s.on, s.overOn, switchLook, true, this, parent, artwork);

        if (buttonListener != nullptr)
            s.button.addListener (buttonListener);
    }

    parent.addAndMakeVisible (presetRow);
    presetRow.setUp (buttonListener, artwork);
    // The row is a member of the panel, so the captured pointer stays valid for as long as the row
    // holds these callbacks.
    presetRow.onLoadStarting = [this] { holdSending(); };
    presetRow.onLoadFinished = [this] { resumeSendingAndSendChannel(); };

    // Linking moves the controls to their parameters' values, so it waits until looks, drawings
    // and listeners are in place.
    attachAll();
}

// Needs a listener that is not null; setUpImageButton accepts null, which the divider relies on.
void ChannelPanel::setUpTextButton (juce::Button& button, juce::LookAndFeel& look,
                                    juce::Button::Listener* listener, juce::Component& parent)
{
    parent.addAndMakeVisible (button);
    button.setLookAndFeel (&look);
    button.setClickingTogglesState (true);
    button.addListener (listener);
}

void ChannelPanel::setUpImageButton (juce::DrawableButton& button, Artwork normal, Artwork over, Artwork on,
                                     Artwork overOn, juce::LookAndFeel& look, bool togglesOnClick,
                                     juce::Button::Listener* listener, juce::Component& parent,
                                     ArtworkCache& artwork)
{
    parent.addAndMakeVisible (button);
    button.setLookAndFeel (&look);

    if (listener != nullptr)
        button.addListener (listener);

    button.setClickingTogglesState (togglesOnClick);
    artwork.setImages (button, normal, over, on, overOn);
}

//==============================================================================
void ChannelPanel::layOut (int xOffset)
{
    const auto a = xOffset;
    presetRow.setBounds (a + 135, 5, 300, 25);

    // Knob order: the three band frequencies, the three band gains, input, output, lo cut, hi cut.
    for (int band = 0; band < 3; ++band)
    {
        // Each band has a column 100 wide. Band 2, for example, has its frequency knob (index 2)
        // and its gain knob (index 5) both at a + 330, one 135 below the other.
        knobs.getKnob (band).setBounds (a + 130 + 100 * band, 148, 100, 100);
        knobs.getKnob (3 + band).setBounds (a + 130 + 100 * band, 283, 100, 100);
    }

    knobs.getKnob (6).setBounds (a + 30, 228, 100, 100);
    knobs.getKnob (7).setBounds (a + 430, 228, 100, 100);

    inButton.setBounds (a + 55, 348, 50, 50);
    insButton.setBounds (a + 455, 348, 50, 50);

    // Each switch is 50 wide and centred under a knob 100 wide: the lo column runs from a + 130 to
    // a + 230, its centre is a + 180, so the switch starts at a + 155. The same sum places IN, INS
    // and the cut switches, so a knob and its button must move together.
    loSwitch.setBounds (a + 155, 388, 50, 25);
    midSwitch.setBounds (a + 255, 388, 50, 25);
    hiSwitch.setBounds (a + 355, 388, 50, 25);

    divider.setBounds (a + 30, 423, 500, 25);

    knobs.getKnob (8).setBounds (a + 155, 488, 100, 100);
    knobs.getKnob (9).setBounds (a + 315, 488, 100, 100);
    loCutSwitch.setBounds (a + 180, 593, 50, 25);
    hiCutSwitch.setBounds (a + 340, 593, 50, 25);
}

//==============================================================================
void ChannelPanel::setControlsEnabled (bool shouldBeEnabled)
{
    // Changes only whether the controls respond; the links to the parameters are the business of
    // the two callers.
    knobs.setEnabled (shouldBeEnabled);

    for (auto* button : toggles)
        button->setEnabled (shouldBeEnabled);

    presetRow.setEnabled (shouldBeEnabled);
    divider.setEnabled (shouldBeEnabled);
}

void ChannelPanel::disableControls()
{
    setControlsEnabled (false);
    detachAll();
}

void ChannelPanel::enableControls()
{
    setControlsEnabled (true);
    attachAll();
}

void ChannelPanel::attachAll()
{
    knobs.attachAll (channelName);

    // A button and its attachment share one index, so both arrays must keep the same order. On a
    // repeated call the new attachment is built before the old one is destroyed, and for that
    // moment both listen to the button.
    for (size_t i = 0; i < toggles.size(); ++i)
    {
        const auto id = ParameterSet::channelId (toggles[i]->getName(), channelName);

        // Without the parameter there is nothing to link; the button keeps its state.
        if (parameters->getParameter (id) == nullptr)
            buttonAttachments[i].reset();
        else
            buttonAttachments[i] = std::make_unique<ButtonAttachment> (*parameters, id, *toggles[i]);
    }
}

void ChannelPanel::detachAll()
{
    knobs.detachAll();

    for (auto& attachment : buttonAttachments)
        attachment.reset();
}

void ChannelPanel::sendChannel()
{
    if (controlThread == nullptr)
        return;

    // The parameters, not the controls: a host's thread may have changed one
    // since the load, and the controls show that only later.
    const auto send = [this] (const juce::String& name)
    {
        const auto id = ParameterSet::channelId (name, channelName);

        // An unknown id gives a null pointer and is skipped, so a missing parameter does not stop
        // the rest. The value is in the parameter's own range, not scaled to 0 to 1.
        if (auto* value = parameters != nullptr ? parameters->getRawParameterValue (id) : nullptr)
            controlThread->sendParameter (id, value->load(), HidControlThread::bulkSendDelayMs);
    };

    // The knobs go first, then the toggles in their array order.
    for (int i = 0; i < KnobGroup::numKnobs; ++i)
        send (knobs.getKnob (i).getName());

    for (auto* button : toggles)
        send (button->getName());
}

void ChannelPanel::holdSending()
{
    // Only this thread's changes are held: automation and state loads on the
    // host's threads meanwhile still reach the unit.
    if (controlThread != nullptr)
        controlThread->holdSendingOnThisThread();
}

void ChannelPanel::resumeSendingAndSendChannel()
{
    // The hold applies to this thread, and sendChannel runs on this same thread, so the hold is
    // lifted before the values are queued.
    if (controlThread != nullptr)
        controlThread->resumeSending();

    sendChannel();
}

//==============================================================================
void ChannelPanel::sliderValueChanged (juce::Slider*)
{
}
