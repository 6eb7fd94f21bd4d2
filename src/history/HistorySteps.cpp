/*
 * Keeps the steps in a deque with place as the boundary: those before it can be undone, the rest
 * redone. From place 3, undo returns steps[2].before and leaves place at 2; redo then returns
 * steps[2].after and goes back to 3. A new change first cuts off the undone steps, then joins the
 * last one or is appended.
 */
#include "HistorySteps.h"

void HistorySteps::add (const Settings& before, const Settings& after, Origin origin, int control, double timeMs)
{
    // Asked before the erase, after which nothing can be redone. A turn that follows an undo
    // starts its own step.
    const auto undone = canRedo();
    steps.erase (steps.begin() + place, steps.end());

    if (! undone && ! steps.empty() && origin == Origin::unit && control >= 0)
    {
        auto& last = steps.back();

        // Turns at 0, 600 and 1200 ms form one step, because each renews the time.
        if (last.origin == Origin::unit && last.control == control
            && timeMs - last.timeMs < unitTurnPauseMs && last.after == before)
        {
            last.after = after;
            last.timeMs = timeMs;
            return;
        }
    }

    steps.push_back ({ before, after, origin, control, timeMs });

    if ((int) steps.size() > maximumSteps)
        steps.pop_front();

    place = (int) steps.size();
}

bool HistorySteps::amendLast (const Settings& after)
{
    if (canRedo() || steps.empty())
        return false;

    steps.back().after = after;
    return true;
}

std::optional<HistorySteps::Settings> HistorySteps::undo()
{
    if (! canUndo())
        return std::nullopt;

    return steps[(size_t) --place].before;
}

std::optional<HistorySteps::Settings> HistorySteps::redo()
{
    if (! canRedo())
        return std::nullopt;

    return steps[(size_t) place++].after;
}

const HistorySteps::Settings* HistorySteps::lastBefore() const noexcept
{
    return canUndo() ? &steps[(size_t) place - 1].before : nullptr;
}

void HistorySteps::clear()
{
    steps.clear();
    place = 0;
}
