#include "StateReplacement.h"

void StateReplacement::replace (juce::AudioProcessorValueTreeState& tree, const juce::ValueTree& newState)
{
    change (tree, [&]
    {
        tree.replaceState (newState);

        // The tree passes over a value it takes for the one the parameter
        // already has: a switch a host set to 0.8 counts as on, and would stay
        // at 0.8 where the state says 1. Every parameter ends as the state says.
        for (const auto& child : newState)
        {
            auto* parameter = tree.getParameter (child.getProperty ("id").toString());
            const auto& value = child.getProperty ("value");

            if (parameter == nullptr || value.isVoid())
                continue;

            const auto normalised = parameter->convertTo0to1 (parameter->convertFrom0to1 (parameter->convertTo0to1 ((float) value)));

            if (parameter->getValue() != normalised)
                parameter->setValueNotifyingHost (normalised);
        }
    });
}

void StateReplacement::change (juce::AudioProcessorValueTreeState& tree, const std::function<void()>& changes)
{
    auto* target = dynamic_cast<Target*> (&tree.processor);

    if (target != nullptr)
        target->stateReplacementStarted();

    changes();

    if (target != nullptr)
        target->stateReplacementFinished();
}
