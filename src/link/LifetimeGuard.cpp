#include "LifetimeGuard.h"

LifetimeGuard::LifetimeGuard()
    : state (std::make_shared<State>())
{
}

LifetimeGuard::~LifetimeGuard()
{
    end();
}

void LifetimeGuard::end()
{
    const juce::ScopedLock sl (state->lock);
    state->alive = false;
}

std::function<void()> LifetimeGuard::guard (std::function<void()> call) const
{
    return [s = state, call = std::move (call)]
    {
        // Held while the call runs, so that end() waits for it.
        const juce::ScopedLock sl (s->lock);

        if (s->alive)
            call();
    };
}
