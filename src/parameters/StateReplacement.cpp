#include "StateReplacement.h"

void StateReplacement::replace (juce::AudioProcessorValueTreeState& tree, const juce::ValueTree& newState)
{
    change (tree, [&] { tree.replaceState (newState); });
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
