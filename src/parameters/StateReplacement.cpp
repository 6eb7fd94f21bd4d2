#include "StateReplacement.h"

void StateReplacement::replace (juce::AudioProcessorValueTreeState& tree, const juce::ValueTree& newState)
{
    auto* target = dynamic_cast<Target*> (&tree.processor);

    if (target != nullptr)
        target->stateReplacementStarted();

    tree.replaceState (newState);

    if (target != nullptr)
        target->stateReplacementFinished();
}
