#include "StateSnapshot.h"
#include "ControlMap.h"
#include "StateReplacement.h"

StateSnapshot::StateSnapshot (juce::AudioProcessorValueTreeState& parametersToUse,
                              std::function<void (std::function<void()>)> post)
    : parameters (parametersToUse),
      postToMessageThread (std::move (post))
{
}

void StateSnapshot::keep (const HidDevice::Report& answer)
{
    keptAnswer = answer;
    kept = true;
}

void StateSnapshot::forget()
{
    kept = false;
}

void StateSnapshot::postRestore()
{
    if (! kept)
        return;

    // The tree is copied, compared and replaced on the message thread, where
    // every other change to it is made.
    postToMessageThread ([&tree = parameters, answer = keptAnswer]
    {
        apply (tree, answer);
    });
}

int StateSnapshot::modeIn (const HidDevice::Report& snapshot)
{
    // Several mode flags set: the last one wins.
    for (auto button = ControlMap::midSideButton; button >= ControlMap::dualMonoButton; --button)
        if (snapshot[(size_t) button] != 0)
            return button - ControlMap::dualMonoButton;

    return -1;
}

void StateSnapshot::apply (juce::AudioProcessorValueTreeState& tree, const HidDevice::Report& snapshot)
{
    auto state = tree.copyState();

    // One pass over the parameters' nodes, each id looked up once.
    for (auto node : state)
    {
        const auto id = node.getProperty ("id").toString();
        const auto found = ControlMap::controlNumberTable().find (id);

        if (found == ControlMap::controlNumberTable().end() || found->second >= ControlMap::dualMonoButton)
            continue;

        auto* parameter = tree.getParameter (id);

        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        // The value the parameter will take: a switch the unit answers as half
        // on is on, and the saved state must say so too.
        const auto real = range.snapToLegalValue (ControlMap::fromDeviceValue (found->second, snapshot[(size_t) found->second], range.start, range.end));

        if (ControlMap::realValueOf (tree, id) != real)
            node.setProperty ("value", juce::String (real), nullptr);
    }

    const auto mode = modeIn (snapshot);

    if (mode >= 0)
        state.getChildWithProperty ("id", ParameterSet::modeId).setProperty ("value", juce::String (mode), nullptr);

    StateReplacement::replace (tree, state);
}
