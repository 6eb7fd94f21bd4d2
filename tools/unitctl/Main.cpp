// tq9-unit: drives the virtual units of a program started with
// ./scripts/run --virtual-unit, or the unit of its demo (--demo).
#include "ControlClient.h"
#include "ControlMap.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
    void printUsage()
    {
        std::puts ("usage: tq9-unit [--socket PATH] [--unit SERIAL] COMMAND [ARGUMENTS]\n"
                   "\n"
                   "  list                        the units and their state\n"
                   "  add SERIAL                  a new unit, plugged in\n"
                   "  plug [SERIAL]               plug a unit in\n"
                   "  unplug [SERIAL]             pull a unit out\n"
                   "  turn CONTROL VALUE          turn a front-panel control: 0 to 33 or an id\n"
                   "                              such as gain_lo_left; VALUE 0 to 40\n"
                   "  press dual|stereo|midside   press a mode button\n"
                   "  firmware MAJOR.MINOR.PATCH  the version the unit reports\n"
                   "  fault open|write|read|silent|vanish on|off\n"
                   "  record                      every report the unit received, with times\n"
                   "  clear                       empty the record\n"
                   "  state                       the unit's mode and device values\n"
                   "\n"
                   "Without --unit the first unit is meant. The socket is\n"
                   "$TQ9_VIRTUAL_UNIT_SOCKET, else the running demo's in $XDG_RUNTIME_DIR,\n"
                   "else /tmp/tq9-virtual-unit.sock.");
    }

    // Turns a control's id into its number as text. Anything that is not a known id, such as "12",
    // is passed on as typed.
    std::string controlNumberOf (const std::string& control)
    {
        const juce::String id (control);
        return ControlMap::hasControlNumber (id) ? std::to_string (ControlMap::getControlNumber (id)) : control;
    }
}

int main (int argc, char** argv)
{
    const char* fromEnvironment = std::getenv ("TQ9_VIRTUAL_UNIT_SOCKET");
    const auto demoSocket = ControlClient::demoSocketPath();
    // A set environment variable wins even when a demo is running, and the demo's socket is taken
    // only if something listens on it. A --socket option replaces whichever was chosen here.
    std::string socketPath = fromEnvironment != nullptr ? fromEnvironment
                           : ControlClient::isListening (demoSocket) ? demoSocket
                                                                     : "/tmp/tq9-virtual-unit.sock";
    // Sent in place of a serial when no --unit is given.
    std::string unit = "-";
    std::vector<std::string> words;

    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];

        // Options are recognised before or after the command. The check on i + 1 keeps argv[++i]
        // within the arguments, and the increment stops the value from being read as a command
        // word.
        if ((argument == "--socket" || argument == "--unit") && i + 1 < argc)
            (argument == "--socket" ? socketPath : unit) = argv[++i];
        else if (argument == "--help" || argument == "-h")
            return printUsage(), 0;
        else
            words.push_back (argument);
    }

    if (words.empty())
        return printUsage(), 2;

    // Requests for these verbs carry the unit as their second word, so "turn 5 20" becomes "turn -
    // 5 20".
    const std::set<std::string> onOneUnit { "turn", "press", "firmware", "fault", "record", "clear", "state" };
    // These take the serial as their own argument. The unit is filled in only when none was typed:
    // "plug" becomes "plug -", while "plug VU000001" stays as it is, whatever --unit says.
    const std::set<std::string> namingUnit { "add", "plug", "unplug" };
    const auto verb = words[0];

    if (onOneUnit.count (verb) > 0)
        words.insert (words.begin() + 1, unit);
    else if (namingUnit.count (verb) > 0 && words.size() == 1)
        words.push_back (unit);

    // Has to follow the insertion above, which moves the control from index 1 to index 2. A bare
    // "turn" has only two words by now and is left alone.
    if (verb == "turn" && words.size() > 2)
        words[2] = controlNumberOf (words[2]);

    std::string line;

    for (auto& word : words)
        line += (line.empty() ? "" : " ") + word;

    std::string reply;

    // False means that the exchange itself failed. A refusal from the unit's side arrives as a
    // reply and is handled below.
    if (! ControlClient::request (socketPath, line, reply))
    {
        std::fprintf (stderr, "tq9-unit: no virtual unit at %s (start the program with --demo, or with"
                              " ./scripts/run --virtual-unit)\n", socketPath.c_str());
        return 1;
    }

    std::fputs (reply.c_str(), stdout);
    // Searching backwards from position 0 matches only at the very start, so "error:" further into
    // a reply does not count. Error replies are printed to stdout like the others, and scripts can
    // tell them by exit code 1; code 2 is kept for a missing command.
    return reply.rfind ("error:", 0) == 0 ? 1 : 0;
}
