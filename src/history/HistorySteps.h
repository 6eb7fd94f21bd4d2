#pragma once

#include "ParameterSet.h"

#include <array>
#include <deque>
#include <optional>

//==============================================================================
/**
    The steps of the undo history: each holds the settings before and after
    one change. What counts as one change is the caller's to say; this keeps
    the order, the place reached by undo and redo, and the limit.
*/
class HistorySteps
{
public:
    /** Everything a step can change: the settings shown (the parameters' real
        values, in creation order), the compared setting not shown, and which
        of the two is shown.
    */
    struct Settings
    {
        using Values = std::array<float, ParameterSet::numParameters>;

        Values shown {};
        Values other {};
        bool showingB = false;

        bool operator== (const Settings& o) const { return shown == o.shown && other == o.other && showingB == o.showingB; }
        bool operator!= (const Settings& o) const { return ! operator== (o); }
    };

    /** Where a change came from: turns of the unit's own knobs are grouped. */
    enum class Origin
    {
        program,
        unit
    };

    static constexpr int maximumSteps = 200;

    /** A turn of the same knob on the unit within this time of its last one continues its step. */
    static constexpr double unitTurnPauseMs = 1000.0;

    /** Adds a step after the current place, dropping the steps that were undone.
        A turn of the unit's knob joins the step before when that step is the
        same knob's, still moving (within unitTurnPauseMs) and not undone since.
        control is the parameter's index when a single one changed, -1 otherwise.
    */
    void add (const Settings& before, const Settings& after, Origin origin, int control, double timeMs);

    /** Makes the last step end at after; false when the last step was undone or there is none. */
    bool amendLast (const Settings& after);

    /** The settings before the step undone; nothing when there is none to undo. */
    std::optional<Settings> undo();

    /** The settings after the step redone; nothing when there is none to redo. */
    std::optional<Settings> redo();

    bool canUndo() const noexcept { return place > 0; }
    bool canRedo() const noexcept { return place < (int) steps.size(); }

    /** The last step made and not undone; nullptr when there is none. */
    const Settings* lastBefore() const noexcept;

    void clear();
    int getNumSteps() const noexcept { return (int) steps.size(); }

private:
    struct Step
    {
        Settings before, after;
        Origin origin;
        int control;
        double timeMs;
    };

    std::deque<Step> steps;
    /** The number of steps in effect; those after it can be redone. */
    int place = 0;
};
