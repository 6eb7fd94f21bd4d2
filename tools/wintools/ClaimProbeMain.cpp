// tq9-claim-probe: claims a unit by its serial as the program's link does,
// for the Wine check that two processes never hold one unit.
//
//   tq9-claim-probe SERIAL [SECONDS]
//
// Prints "claimed" or "refused". A claim is held until standard input ends
// or SECONDS (60 by default) have passed. Exits 0 when claimed, 1 when
// refused, 2 on bad arguments.

#include "UnitClaim.h"

#include <iostream>
#include <string>
#include <thread>

int main (int argc, char* argv[])
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: tq9-claim-probe SERIAL [SECONDS]" << std::endl;
        return 2;
    }

    const auto serial = juce::String::fromUTF8 (argv[1]);
    const auto seconds = argc == 3 ? juce::String (argv[2]).getIntValue() : 60;

    UnitClaim claim;
    const auto claimed = claim.claim (serial, {});
    std::cout << (claimed ? "claimed" : "refused") << std::endl;

    if (! claimed)
        return 1;

    juce::WaitableEvent inputEnded;

    // Left behind when the time runs out first, still reading: the process
    // ends it.
    std::thread ([&inputEnded]
    {
        std::string line;

        while (std::getline (std::cin, line))
        {
        }

        inputEnded.signal();
    }).detach();

    inputEnded.wait (seconds * 1000);
    claim.release();
    return 0;
}
