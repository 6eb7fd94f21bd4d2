/*
 * Builds one channel's knobs from a fixed table of looks, sorted into the parameter set's order.
 * One index ties together a knob, its caption, its attachment and its row in specs(). The
 * constructor names the knobs, setUp() styles them and puts them on the panel, and attachAll()
 * links them to a channel's parameters until detachAll().
 */
#include "KnobGroup.h"

#include "ParameterSet.h"
#include "TypedValue.h"

const std::array<KnobGroup::KnobSpec, KnobGroup::numKnobs>& KnobGroup::specs()
{
    // How each knob looks; where it comes among the knobs is the parameter set's to say.
    static const KnobSpec appearances[] {
        { "lo",          loFreq,    "LO",     Palette::lowBand },
        { "mid",         midFreq,   "MID",    Palette::midBand },
        { "hi",          hiFreq,    "HI",     Palette::highBand },
        { "gain_lo",     loGain,    "",       juce::Colours::white },
        { "gain_mid",    midGain,   "",       juce::Colours::white },
        { "gain_hi",     hiGain,    "",       juce::Colours::white },
        { "gain_input",  inOutGain, "INPUT",  juce::Colours::white },
        { "gain_output", inOutGain, "OUTPUT", juce::Colours::white },
        { "lo_cut",      loCutLook, "LO CUT", juce::Colours::white },
        { "hi_cut",      hiCutLook, "HI CUT", juce::Colours::white }
    };

    // Sorted once, on the first call, and then shared by every group.
    static const auto ordered = []
    {
        const auto order = ParameterSet::prefixesBy (&ParameterSet::Positions::knobPosition);
        jassert (order.size() == numKnobs);

        std::array<KnobSpec, numKnobs> result {};

        // The second bound keeps a shorter order from being read past its end where jassert
        // compiles to nothing.
        for (size_t i = 0; i < result.size() && i < order.size(); ++i)
            for (auto& appearance : appearances)
                if (juce::StringRef (appearance.prefix) == juce::StringRef (order[i]))
                    result[i] = appearance;

        return result;
    }();
    return ordered;
}

KnobGroup::KnobGroup (juce::AudioProcessorValueTreeState& parameterTree)
    : parameters (&parameterTree)
{
    // The name has to be there before a knob is used: Knob finds its control by it when stepping
    // with the arrow keys and when reading typed text.
    for (size_t i = 0; i < knobs.size(); ++i)
        knobs[i].setName (specs()[i].prefix);
}

KnobGroup::~KnobGroup()
{
    // The attachments are declared after the knobs, so they are destroyed before the knobs they
    // listen to.
    clearLooks();
}

juce::String KnobGroup::suffixFor (const juce::String& prefix)
{
    // A prefix the parameter set doesn't know gives an empty suffix.
    const auto* control = ParameterSet::findControl (prefix);
    return control != nullptr ? TypedValue::unitSuffix (*control) : juce::String();
}

void KnobGroup::setUp (juce::Slider::Listener* panelListener, juce::Slider::Listener* sliderListener,
                       juce::Component& parent)
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& entry = specs()[i];
        auto& knob = knobs[i];

        // The enum's order must match the order of the initialisers of looks: loFreq is 7, and
        // looks[7] is the low band's colour without an arc.
        knob.setLookAndFeel (&looks[(size_t) entry.look]);
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, knob.getTextBoxHeight());
        knob.setTextValueSuffix (suffixFor (entry.prefix));
        // Asks for onValueRefused at the time of the call, so the owner may set it after setUp().
        knob.onTextRefused = [this] (const juce::String& why)
        {
            if (onValueRefused != nullptr)
                onValueRefused (why);
        };
        for (auto* listener : { panelListener, sliderListener })
            if (listener != nullptr)
                knob.addListener (listener);
        parent.addAndMakeVisible (knob);

        auto& caption = captions[i];
        caption.setText (entry.caption, juce::dontSendNotification);
        caption.setJustificationType (juce::Justification::centred);
        caption.setColour (juce::Label::textColourId, entry.captionColour);
        caption.attachToComponent (&knob, false);
        parent.addAndMakeVisible (caption);
    }
}

// Call detachAll() before changing to another channel. A new attachment moves its knob while the
// one it replaces still listens, which would write the new channel's value into the old channel's
// parameter.
void KnobGroup::attachAll (const juce::String& channelName)
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto id = ParameterSet::channelId (specs()[i].prefix, channelName);

        // Without the parameter there is nothing to link; the knob keeps its value.
        if (parameters->getParameter (id) == nullptr)
        {
            attachments[i].reset();
            continue;
        }

        attachments[i] = std::make_unique<SliderAttachment> (*parameters, id, knobs[i]);
    }
}

void KnobGroup::detachAll()
{
    for (auto& attachment : attachments)
        attachment.reset();
}

void KnobGroup::setEnabled (bool shouldBeEnabled)
{
    // A disabled knob also ignores the arrow keys and Return, as Knob::keyPressed() checks for it.
    for (auto& knob : knobs)
        knob.setEnabled (shouldBeEnabled);

    for (auto& caption : captions)
        if (caption.getText().isNotEmpty())
            caption.setEnabled (shouldBeEnabled);
}

void KnobGroup::clearLooks()
{
    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);
}
