#pragma once

#include "Knob.h"
#include "KnobLookAndFeel.h"
#include "Palette.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

//==============================================================================
/**
    The ten rotary knobs of one channel with their captions, looks and slider
    attachments. Each knob's component name is its control's prefix; the
    knobs are indexed by their controls' knob positions in the parameter set.
*/
class KnobGroup
{
public:
    static constexpr int numKnobs = 10;

    explicit KnobGroup (juce::AudioProcessorValueTreeState& parameterTree);
    ~KnobGroup();

    /** Styles every knob and caption and makes them visible children of parent. */
    void setUp (juce::Slider::Listener* panelListener, juce::Slider::Listener* sliderListener,
                juce::Component& parent);

    /** Links each knob to its parameter on the given channel; creating an attachment
        moves the knob to the parameter's value. An id missing from the tree leaves
        its knob unlinked.
    */
    void attachAll (const juce::String& channelName);
    void detachAll();

    /** Enables or disables the knobs and their named captions; the unnamed gain
        captions stay as they are.
    */
    void setEnabled (bool shouldBeEnabled);

    /** Resets the knobs' looks, so the looks can go before the knobs. */
    void clearLooks();

    /** Called with the reason when text typed into a knob's box gives no value. */
    std::function<void (const juce::String&)> onValueRefused;

    juce::Slider& getKnob (int index)        { return knobs[(size_t) index]; }
    juce::Label& getCaption (int index)      { return captions[(size_t) index]; }
    bool isAttached (int index) const        { return attachments[(size_t) index] != nullptr; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    /** The suffix a knob's value text gets from its parameter's unit: " dB", " Hz" or " kHz". */
    static juce::String suffixFor (const juce::String& prefix);

    enum LookIndex
    {
        inOutGain, hiCutLook, loCutLook, hiFreq, hiGain, midFreq, midGain, loFreq, loGain, numLooks
    };

    std::array<KnobLookAndFeel, numLooks> looks {
        KnobLookAndFeel { juce::Colours::white, KnobLookAndFeel::fromCentre },
        KnobLookAndFeel { juce::Colours::white, KnobLookAndFeel::fromEnd },
        KnobLookAndFeel { juce::Colours::white, KnobLookAndFeel::fromStart },
        KnobLookAndFeel { Palette::highBand, KnobLookAndFeel::noArc },
        KnobLookAndFeel { Palette::highBand, KnobLookAndFeel::fromCentre },
        KnobLookAndFeel { Palette::midBand, KnobLookAndFeel::noArc },
        KnobLookAndFeel { Palette::midBand, KnobLookAndFeel::fromCentre },
        KnobLookAndFeel { Palette::lowBand, KnobLookAndFeel::noArc },
        KnobLookAndFeel { Palette::lowBand, KnobLookAndFeel::fromCentre }
    };

    struct KnobSpec
    {
        const char* prefix;
        LookIndex look;
        const char* caption;
        juce::Colour captionColour;
    };

    static const std::array<KnobSpec, numKnobs>& specs();

    std::array<Knob, numKnobs> knobs;
    std::array<juce::Label, numKnobs> captions;
    std::array<std::unique_ptr<SliderAttachment>, numKnobs> attachments;
    juce::AudioProcessorValueTreeState* parameters = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobGroup)
};
