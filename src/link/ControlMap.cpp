/*
 * Numbers the controls by their place in one id list: the channel prefixes in unit order for each
 * side, then the three mode buttons. The other lookups derive from that list, so its order decides
 * what every number means. Conversion in both directions first looks for a frequency table of the
 * control and otherwise scales linearly over a range. The tables are function-local statics, built
 * on first use and constant afterwards.
 */
#include "ControlMap.h"

namespace ControlMap
{
    namespace
    {
        // The unit numbers each channel's controls in its own order, which differs
        // from the order the parameters are made in.
        const std::vector<const char*>& unitOrder()
        {
            static const auto order = ParameterSet::prefixesBy (&ParameterSet::Positions::unitNumber);
            return order;
        }

        // Found once: every report and every value sent asks for one.
        const std::vector<const ParameterSet::ChannelControl*>& controlsInUnitOrder()
        {
            static const auto controls = []
            {
                std::vector<const ParameterSet::ChannelControl*> result;

                for (auto* prefix : unitOrder())
                {
                    result.push_back (ParameterSet::findControl (prefix));
                    // The assertion acts in debug builds only, while channelControlAt dereferences
                    // the entry unchecked: every prefix in the unit order must belong to a known
                    // control.
                    jassert (result.back() != nullptr);
                }

                return result;
            }();
            return controls;
        }

        // Both channels share one description, so the remainder by 17 drops the side: controls 3
        // and 20 both give entry 3. Callers check the range first, because a mode button would
        // wrap round to a channel control, 34 to entry 0.
        const ParameterSet::ChannelControl& channelControlAt (int controlNumber)
        {
            return *controlsInUnitOrder()[(size_t) (controlNumber % ParameterSet::numChannelControls)];
        }

        struct LessIgnoringCase
        {
            // As the map's ordering this also decides equality: ids that differ only in case are
            // one key, and emplace keeps the first of them.
            bool operator() (const juce::String& a, const juce::String& b) const { return a.compareIgnoreCase (b) < 0; }
        };

        // Ids compared ignoring case, as hosts may hand them back.
        const std::map<juce::String, int, LessIgnoringCase>& numbersIgnoringCase()
        {
            static const auto table = []
            {
                std::map<juce::String, int, LessIgnoringCase> result;

                for (int number = 0; number < controlIdList().size(); ++number)
                    result.emplace (controlIdList()[number], number);

                return result;
            }();
            return table;
        }

        // Null means that the control is converted linearly, which covers channel controls without
        // a table as well as numbers outside 0 to 33.
        const FrequencyTable* tableForControlNumber (int controlNumber)
        {
            if (controlNumber < 0 || controlNumber >= numChannelControls)
                return nullptr;

            auto& control = channelControlAt (controlNumber);
            return control.table != nullptr ? &control.table() : nullptr;
        }

        // Host automation converts values on the audio thread: no text is built here.
        const FrequencyTable* tableForId (const juce::String& id)
        {
            const auto found = numbersIgnoringCase().find (id);
            return found != numbersIgnoringCase().end() ? tableForControlNumber (found->second) : nullptr;
        }

        juce::RangedAudioParameter* findParameterIgnoringCase (const juce::String& id,
                                                               juce::AudioProcessorValueTreeState& parameters)
        {
            // The exact id is tried first; the scan over all ids runs only when the spelling
            // differs or the id is unknown.
            if (auto* parameter = parameters.getParameter (id))
                return parameter;

            for (auto& known : ParameterSet::allIds())
                if (known.equalsIgnoreCase (id))
                    return parameters.getParameter (known);

            return nullptr;
        }
    }

    const juce::StringArray& controlIdList()
    {
        static const juce::StringArray ids = []
        {
            juce::StringArray result;

            for (auto side : ParameterSet::sides)
                for (auto* prefix : unitOrder())
                    result.add (ParameterSet::channelId (prefix, side));

            // The buttons must follow the channel controls in just this order, to land on the
            // constants dualMonoButton, stereoButton and midSideButton (34, 35 and 36).
            result.add (dualMonoButtonId);
            result.add (stereoButtonId);
            result.add (midSideButtonId);
            return result;
        }();
        return ids;
    }

    const std::map<juce::String, int>& controlNumberTable()
    {
        static const std::map<juce::String, int> table = []
        {
            std::map<juce::String, int> result;

            for (int number = 0; number < controlIdList().size(); ++number)
                result.emplace (controlIdList()[number], number);

            return result;
        }();
        return table;
    }

    const std::map<juce::String, juce::String>& counterpartTable()
    {
        static const std::map<juce::String, juce::String> table = []
        {
            std::map<juce::String, juce::String> result;

            for (auto* prefix : unitOrder())
            {
                const auto left = ParameterSet::channelId (prefix, ParameterSet::Side::left);
                const auto right = ParameterSet::channelId (prefix, ParameterSet::Side::right);
                result.emplace (left, right);
                result.emplace (right, left);
            }

            return result;
        }();
        return table;
    }

    //==============================================================================
    int getControlNumber (const juce::String& id)
    {
        // The 0 for an unknown id is also the number of the first control, so callers that must
        // tell the two apart ask hasControlNumber. The case of the id matters here, unlike in
        // toDeviceValue.
        auto found = controlNumberTable().find (id);
        return found != controlNumberTable().end() ? found->second : 0;
    }

    bool hasControlNumber (const juce::String& id)
    {
        return controlNumberTable().count (id) > 0;
    }

    int getCounterpartControlNumber (int controlNumber)
    {
        if (controlNumber < 0 || controlNumber >= controlIdList().size())
            return controlNumber;

        // Goes from number to id, to the twin's id and back to a number: 3 gives 20, and 20 gives
        // 3. Mode buttons have no entry in the table and come back unchanged.
        auto found = counterpartTable().find (controlIdList()[controlNumber]);

        if (found == counterpartTable().end())
            return controlNumber;

        return getControlNumber (found->second) & 0xff;
    }

    bool isRightChannelControl (int controlNumber)
    {
        return controlNumber >= numChannelControls / 2 && controlNumber < numChannelControls;
    }

    int toDeviceValue (const juce::String& id, float value, juce::AudioProcessorValueTreeState& parameters)
    {
        // A NaN has to go first: it compares false with both limits below and would reach the cast
        // to int, which is undefined for it.
        if (std::isnan (value))
            return 0;

        if (auto* table = tableForId (id))
        {
            // Any whole frequency lies inside this window; outside it no cast is safe.
            if (value <= (float) std::numeric_limits<int>::min() || value >= (float) std::numeric_limits<int>::max())
                return 0;

            // The fraction is cut off before the lookup, so 100.7 is looked up as 100; there is no
            // search for the nearest entry.
            auto found = table->indexByFrequency.find ((int) value);
            return found != table->indexByFrequency.end() ? found->second : 0;
        }

        auto* parameter = findParameterIgnoringCase (id, parameters);

        if (parameter == nullptr)
            return 0;

        const auto& range = parameter->getNormalisableRange();

        // Guards the division below against an empty range; written as a negation, it also turns
        // away a NaN bound.
        if (! (range.end > range.start))
            return 0;

        // In a range of 0 to 10, the value 2.6 gives 10.4 steps and is sent as 10, since the cast
        // truncates. Limiting comes before the cast, so a value far outside the range ends at 0 or
        // 40 rather than overflowing the int.
        const auto steps = (value - range.start) * (float) maxDeviceValue / (range.end - range.start);
        return (int) juce::jlimit (0.0f, (float) maxDeviceValue, steps);
    }

    float fromDeviceValue (int controlNumber, int deviceValue, float rangeStart, float rangeEnd)
    {
        // The limited value also serves as the table index, so each frequency table needs an entry
        // for every step from 0 to 40.
        deviceValue = juce::jlimit (0, maxDeviceValue, deviceValue);

        if (auto* table = tableForControlNumber (controlNumber))
            return (float) table->entries[(size_t) deviceValue];

        // The inverse of the linear scaling in toDeviceValue: step 20 in a range of 0 to 10 gives
        // 5.
        return (float) deviceValue * (rangeEnd - rangeStart) / (float) maxDeviceValue + rangeStart;
    }

    float realValueOf (juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
    {
        auto* value = parameters.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    }

    bool isModeId (const juce::String& id)
    {
        return id == ParameterSet::modeId || id == dualMonoButtonId || id == stereoButtonId || id == midSideButtonId;
    }

    bool isSwitch (int controlNumber)
    {
        // The range check must stay in front, as channelControlAt accepts no negative number and
        // would take a mode button for a channel control.
        return controlNumber >= 0 && controlNumber < numChannelControls
               && channelControlAt (controlNumber).kind == ParameterSet::ControlKind::toggle;
    }

    void prepareTables()
    {
        controlIdList();
        controlNumberTable();
        counterpartTable();
        numbersIgnoringCase();

        // Asking for each control's table runs its table function once, and also builds the list
        // of controls in unit order.
        for (int number = 0; number < numChannelControls; ++number)
            tableForControlNumber (number);
    }
}
