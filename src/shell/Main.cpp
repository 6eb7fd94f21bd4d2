#include "CommandLine.h"
#include "LyraseneStandaloneApp.h"

#if JUCE_LINUX || JUCE_BSD

#include <iostream>

JUCE_CREATE_APPLICATION_DEFINE (LyraseneStandaloneApp)

// A command for scripts needs no display. Otherwise the framework's own main,
// after a look at the display: without one the framework would start anyway
// and fail on every window it opens, for ever.
int main (int argc, char* argv[])
{
    if (const auto exitCode = CommandLine::run (argc, argv))
        return *exitCode;

    if (const auto problem = DisplayConnection::checkBeforeStart())
    {
        std::cerr << *problem << std::endl;
        return EXIT_FAILURE;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}

#else

START_JUCE_APPLICATION (LyraseneStandaloneApp)

#endif
