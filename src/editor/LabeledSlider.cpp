#include "LabeledSlider.h"

#include "ParameterSet.h"

LabeledSlider::LabeledSlider (const juce::String& captionText, juce::Slider::Listener* listener)
{
    slider.setRange (1.0, 100.0, 1.0);
    slider.setValue (100.0, juce::dontSendNotification);
    slider.setTextValueSuffix (" %");
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 20);

    // The framework reads text without a number as 0, which the range makes 1 %:
    // a mistype keeps the value instead.
    slider.valueFromTextFunction = [this] (const juce::String& text)
    {
        const auto number = ParameterSet::readTypedNumber (text);
        return number.has_value() ? number->value : slider.getValue();
    };

    if (listener != nullptr)
        slider.addListener (listener);

    captionLabel.setText (captionText, juce::dontSendNotification);
    // The attached caption joins this component as soon as the slider does.
    captionLabel.attachToComponent (&slider, true);

    addAndMakeVisible (slider);
}

LabeledSlider::~LabeledSlider() = default;

void LabeledSlider::resized()
{
    const auto h = getHeight();
    captionLabel.setBounds (14, 0, 80, h);
    slider.setBounds (86, 0, 150, h);
}
