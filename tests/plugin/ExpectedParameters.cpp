/*
 * Loads a JSON list of parameter descriptions into memory, in file order, and hands them out by id
 * for tests to compare against.
 */
#include "ExpectedParameters.h"

namespace
{
    // Anything that is not an array, a missing entry included, gives an empty list.
    std::vector<float> floats (const juce::var& list)
    {
        std::vector<float> result;

        if (auto* values = list.getArray())
            for (auto& value : *values)
                result.push_back ((float) value);

        return result;
    }
}

ExpectedParameters::ExpectedParameters (const juce::File& dump)
{
    const auto json = juce::JSON::parse (dump);

    // A file that can't be read or parsed, or whose top level is no array, leaves the list empty
    // without an error.
    if (auto* entries = json.getArray())
    {
        for (auto& entry : *entries)
        {
            ExpectedParameter p;
            // Taken before the entry is added, so the first gets 0.
            p.index = (int) parameters.size();
            p.id = entry["id"];
            p.name = entry["name"];
            p.label = entry["label"];
            p.steps = entry["steps"];
            p.discrete = entry["discrete"];
            p.boolean = entry["boolean"];
            p.start = entry["start"];
            p.end = entry["end"];
            p.defaultReal = entry["defaultReal"];
            p.defaultNormalised = entry["defaultNormalised"];
            p.textAtStart = entry["textAtStart"];
            p.textAtEnd = entry["textAtEnd"];
            p.control = entry["control"];
            p.deviceReal = floats (entry["deviceReal"]);
            p.deviceNormalised = floats (entry["deviceNormalised"]);
            parameters.push_back (std::move (p));
        }
    }
}

const ExpectedParameter& ExpectedParameters::operator[] (const juce::String& id) const
{
    for (auto& p : parameters)
        if (p.id == id)
            return p;

    jassertfalse;
    // The function returns a reference, so an unknown id needs an object that outlives the call.
    static const ExpectedParameter none;
    return none;
}
