#include "ModeSelector.h"

#include "ParameterGesture.h"
#include "ParameterSet.h"

ModeSelector::ModeSelector (juce::AudioProcessorValueTreeState& parameterTree)
    : parameters (&parameterTree)
{
}

ModeSelector::~ModeSelector()
{
    for (auto* button : getButtons())
        button->setLookAndFeel (nullptr);
}

void ModeSelector::setMode (float value)
{
    auto* parameter = parameters->getParameter (ParameterSet::modeId);

    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (value));

    // The parameter goes with the processor, which may close with the editor
    // before the posted call runs.
    ParameterGesture::post (*parameter, normalised, alive);
}
