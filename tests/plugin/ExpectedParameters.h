#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One parameter as the parameter set makes it (see ParameterDump.cpp). */
struct ExpectedParameter
{
    /** Its place in creation order, which VST3 hosts keep. */
    int index = 0;
    juce::String id, name, label;
    int steps = 0;
    bool discrete = false, boolean = false;
    float start = 0.0f, end = 0.0f, defaultReal = 0.0f, defaultNormalised = 0.0f;
    juce::String textAtStart, textAtEnd;

    /** The unit's control number; -1 for the mode. */
    int control = -1;

    /** For a channel control, the real and normalised value of each device value 0 to 40. */
    std::vector<float> deviceReal, deviceNormalised;
};

//==============================================================================
/** The parameter set's dump, written at build time by tq9-parameter-dump. */
class ExpectedParameters
{
public:
    /** Reads the dump; empty when it cannot be read. */
    explicit ExpectedParameters (const juce::File& dump);

    /** The parameters in creation order. */
    const std::vector<ExpectedParameter>& all() const noexcept { return parameters; }

    /** The parameter with that id, which must exist. */
    const ExpectedParameter& operator[] (const juce::String& id) const;

private:
    std::vector<ExpectedParameter> parameters;
};
