#pragma once

#include "HidControlThread.h"
#include "LookingSchedule.h"

//==============================================================================
/**
    Follows the units that are present for the processor, whether or not its
    window is open: remembers every unit seen, closes the link when the chosen
    unit vanishes and connects it again when it comes back. It looks on the
    message thread, and changes the link only by queueing commands; a host may
    create and destroy it, with the processor, on a thread of its own.

    The chosen unit is the link's (HidControlThread::getChosenDeviceName): the
    user's choice, or a restored state's. Closing a vanished unit keeps it
    chosen; only choosing "None" forgets it.

    Where the system announces units coming and going, it looks as soon as
    one does and otherwise leaves the units alone. Its one-second tick makes it
    look where no announcement can come: everywhere when the system announces
    nothing, for units that are not device nodes (the virtual unit), and for a
    chosen unit that is present but not open, for example because another
    program holds it. A chosen unit that is away is looked for every few
    ticks as well: a monitor may open where nothing sends it a single event
    (no udev daemon, a container).
*/
class DeviceWatcher
{
public:
    /** What stands for no unit, in the device box and in a saved state. */
    static constexpr const char* noDeviceText = "None";
    static constexpr int tickIntervalMs = 1000;
    /** How many ticks apart a chosen unit that is away is looked for, announcements or not. */
    static constexpr int awayUnitLookTicks = 2;

    /** Where the watcher hears of units coming and going, besides its own looks. */
    enum class Announcements
    {
        fromSystem, /**< The system's device monitor, where one opens. */
        assumed     /**< Taken as arriving for every unit though none may come; for tests of the looks that do without them. */
    };

    /** Told on the message thread whenever the units seen or present change. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void unitsChanged() = 0;
    };

    /** Starts listening for announcements and ticking. */
    explicit DeviceWatcher (HidControlThread& controlThread, Announcements announcements = Announcements::fromSystem);
    ~DeviceWatcher();

    /** Enumerates the units and brings the link up to date. */
    void refresh();

    /** The one-second tick: refreshes when no announcement would tell of a change. */
    void tick();

    /** Whether the tick has to enumerate; see the class description. */
    bool needsLooking();

    /** The user's choice: a unit's name connects it and sends it every value,
        "None" disconnects and forgets the chosen unit, or the one a loaded
        state keeps unconnected (see HidControlThread::keepUnitUnconnected).
    */
    void chooseUnit (const juce::String& name);

    /** The chosen unit, present or not; empty when none is. */
    juce::String getChosenName() const;

    /** Every unit seen so far (and the chosen one), in the order first seen. */
    const juce::StringArray& getKnownNames() const noexcept { return knownNames; }
    /** The units present at the last refresh. */
    const juce::StringArray& getCurrentNames() const noexcept { return currentNames; }

    void addListener (Listener* listener)       { listeners.add (listener); }
    void removeListener (Listener* listener)    { listeners.remove (listener); }

private:
    /** Connects the chosen unit when it is present and the link is not open. */
    void connectChosenUnit (const juce::String& chosen, const juce::StringArray& names);

    HidControlThread& controlThread;
    const Announcements announcements;
    juce::StringArray knownNames;
    juce::StringArray currentNames;
    /** Set once a unit without a device node has been seen: its changes are never announced. */
    bool unitsWithoutNodes = false;
    /** Ticks since the last look, whatever made it. */
    int ticksSinceLook = 0;
    juce::ListenerList<Listener> listeners;
    std::shared_ptr<LookingSchedule> schedule = LookingSchedule::start (tickIntervalMs, [this] { tick(); }, [this] { refresh(); });

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceWatcher)
};
