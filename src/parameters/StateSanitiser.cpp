#include "StateSanitiser.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace
{
    // Reads a value as the parameter tree would (leading spaces and a sign
    // allowed, anything after the number ignored, no number reads as 0), but
    // without the framework's text conversion, whose exponent overflows on a
    // long run of digits. A number too large to represent is not finite.
    double readValue (const juce::var& value)
    {
        if (! value.isString())
            return (double) value;

        const auto text = value.toString().trimStart().toStdString();
        const auto* first = text.data();
        const auto* last = first + text.size();

        if (first != last && *first == '+')
            ++first;

        double result = 0.0;
        const auto [end, error] = std::from_chars (first, last, result);

        if (error == std::errc::result_out_of_range)
            return std::numeric_limits<double>::infinity();

        return error == std::errc() ? result : 0.0;
    }
}

void StateSanitiser::makeSafe (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");

    for (auto child : state)
    {
        auto* parameter = parameters.getParameter (child.getProperty (idProperty).toString());

        if (parameter == nullptr || ! child.hasProperty (valueProperty))
            continue;

        const auto value = readValue (child.getProperty (valueProperty));
        const auto& range = parameter->getNormalisableRange();

        // Written back as a number, so that the parameter tree never reads the text itself.
        if (! std::isfinite (value))
            child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        else
            child.setProperty (valueProperty, (float) juce::jlimit ((double) range.start, (double) range.end, value), nullptr);
    }
}
