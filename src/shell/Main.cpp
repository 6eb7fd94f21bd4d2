#include "CommandLine.h"
#include "LyraseneStandaloneApp.h"

#if JUCE_LINUX || JUCE_BSD

#include "CliCommand.h"
#include "ControlClient.h"
#include "DemoPanel.h"
#include "DemoUnit.h"
#include "HidDevice.h"

#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

JUCE_CREATE_APPLICATION_DEFINE (LyraseneStandaloneApp)

namespace
{
    // A standard stream that was closed when the program started is given
    // /dev/null, so that no file or socket opened later takes its number and
    // receives what is printed. Standard output is opened for reading only:
    // a write there fails, and the command says so instead of losing it.
    void keepStandardStreamsOpen()
    {
        for (const auto& [descriptor, flags] : { std::pair { STDIN_FILENO, O_RDONLY },
                                                std::pair { STDOUT_FILENO, O_RDONLY },
                                                std::pair { STDERR_FILENO, O_WRONLY } })
        {
            if (::fcntl (descriptor, F_GETFD) != -1 || errno != EBADF)
                continue;

            const auto opened = ::open ("/dev/null", flags | O_CLOEXEC);

            if (opened >= 0 && opened != descriptor)
            {
                ::dup2 (opened, descriptor);
                ::close (opened);
            }
        }
    }

    // Without a display the framework would start anyway and fail on every
    // window it opens, for ever.
    int startWindow (int argc, char* argv[])
    {
        if (const auto problem = DisplayConnection::checkBeforeStart())
        {
            std::cerr << *problem << std::endl;
            return EXIT_FAILURE;
        }

        return juce::JUCEApplicationBase::main (argc, (const char**) argv);
    }

    // The window with the demo's unit in the HID library's place, chosen
    // before anything could call the library, so that nothing ever does.
    int startDemo (int argc, char* argv[])
    {
        const auto programName = CommandLine::programNameOf (argv[0]);
        const auto socketPath = ControlClient::demoSocketPath();

        // A second demo would take the first one's socket away.
        if (ControlClient::isListening (socketPath))
        {
            std::cerr << programName << ": a demo is running already (its panel listens at " << socketPath << ")"
                      << std::endl;
            return ExitCode::failed;
        }

        DemoUnit demo (socketPath);
        HidDevice::useBackend (demo.getBackend());

        if (socketPath.empty())
            std::cerr << programName << ": XDG_RUNTIME_DIR is not set: the demo runs, but " << DemoPanel::word
                      << " cannot reach it" << std::endl;
        else if (! demo.isListening())
            std::cerr << programName << ": cannot listen at " << socketPath << ": the demo runs, but "
                      << DemoPanel::word << " cannot reach it" << std::endl;

        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase*
        {
            return new LyraseneStandaloneApp (DemoUnit::getUnitName());
        };

        return startWindow (argc, argv);
    }
}

// A command for scripts needs no display, nor does the demo's panel. Then the
// framework's own main, after a look at the display.
int main (int argc, char* argv[])
{
    keepStandardStreamsOpen();

    if (argc == 2 && std::strcmp (argv[1], ProductInfo::demoOption) == 0)
        return startDemo (argc, argv);

    if (argc >= 2 && std::strcmp (argv[1], DemoPanel::word) == 0)
    {
        juce::StringArray arguments;

        for (int i = 2; i < argc; ++i)
            arguments.add (juce::CharPointer_UTF8 (argv[i]));

        return DemoPanel::run (arguments, ControlClient::demoSocketPath(), CommandLine::programNameOf (argv[0]), std::cerr);
    }

    if (const auto exitCode = CommandLine::run (argc, argv))
        return *exitCode;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return startWindow (argc, argv);
}

#else

START_JUCE_APPLICATION (LyraseneStandaloneApp)

#endif
