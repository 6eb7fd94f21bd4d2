// tq9-parameter-dump <output file>
// Writes the parameter set as a host sees it, in JSON, for the plug-in host
// test: that test cannot link the parameter set, because the plug-ins it
// loads carry their own copy of the framework. One entry per parameter, in
// creation order:
//   id, name, label, steps, discrete, boolean, start, end, defaultReal,
//   defaultNormalised, textAtStart, textAtEnd,
//   control        the unit's control number; -1 for the mode
//   deviceReal     for a channel control, the real value of each device
//                  value 0 to 40, and deviceNormalised the same normalised
#include "ControlMap.h"
#include "TestProcessor.h"

#include <iostream>

namespace
{
    juce::var describe (juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        auto* entry = new juce::DynamicObject();
        const auto id = parameter.getParameterID();

        entry->setProperty ("id", id);
        entry->setProperty ("name", parameter.getName (1024));
        entry->setProperty ("label", parameter.getLabel());
        entry->setProperty ("steps", parameter.getNumSteps());
        entry->setProperty ("discrete", parameter.isDiscrete());
        entry->setProperty ("boolean", parameter.isBoolean());
        entry->setProperty ("start", range.start);
        entry->setProperty ("end", range.end);
        entry->setProperty ("defaultReal", parameter.convertFrom0to1 (parameter.getDefaultValue()));
        entry->setProperty ("defaultNormalised", parameter.getDefaultValue());
        entry->setProperty ("textAtStart", parameter.getText (0.0f, 1024));
        entry->setProperty ("textAtEnd", parameter.getText (1.0f, 1024));

        const auto isChannelControl = ControlMap::hasControlNumber (id) && ! ControlMap::isModeId (id);
        const auto control = isChannelControl ? ControlMap::getControlNumber (id) : -1;
        entry->setProperty ("control", control);

        if (isChannelControl)
        {
            juce::Array<juce::var> reals, normalised;

            for (int deviceValue = 0; deviceValue <= ControlMap::maxDeviceValue; ++deviceValue)
            {
                const auto real = ControlMap::fromDeviceValue (control, deviceValue, range.start, range.end);
                reals.add (real);
                normalised.add (parameter.convertTo0to1 (real));
            }

            entry->setProperty ("deviceReal", reals);
            entry->setProperty ("deviceNormalised", normalised);
        }

        return entry;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tq9-parameter-dump <output file>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    TestProcessor processor;
    juce::Array<juce::var> entries;

    for (auto& id : ParameterSet::allIds())
        entries.add (describe (processor.parameter (id)));

    const juce::File output (juce::String::fromUTF8 (argv[1]));

    if (! output.replaceWithText (juce::JSON::toString (entries)))
    {
        std::cerr << "tq9-parameter-dump: cannot write " << argv[1] << "\n";
        return 1;
    }

    return 0;
}
