/*
 * Walks the direct children of a saved state and rewrites, in place, a stored value its parameter
 * could not take. A value that is not finite becomes the parameter's current one, and a value
 * outside the range becomes the nearer end. Children with an unknown id or no value stay as they
 * are.
 */
#include "StateSanitiser.h"

#include <cmath>

void StateSanitiser::makeSafe (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");

    for (auto child : state)
    {
        auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString());

        if (parameter == nullptr || ! child.hasProperty (valueProperty))
            continue;

        // The same conversion the parameter tree applies when it installs the state.
        const auto value = (float) child.getProperty (valueProperty);

        // A NaN compares false with both ends, so it has to be caught before the range test.
        if (! std::isfinite (value))
            child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        else if (const auto& range = parameter->getNormalisableRange(); value < range.start || value > range.end)
            child.setProperty (valueProperty, juce::jlimit (range.start, range.end, value), nullptr);
    }
}
