#pragma once

#ifndef TQ9_VERSION
 #define TQ9_VERSION "0.0.0"
#endif

#ifndef TQ9_MAKER_URL
 #define TQ9_MAKER_URL "https://www.tamberlyn-audio.com"
#endif

/** The installed program's file name, as a user types it. */
#define TQ9_COMMAND_NAME "vostrel-tq9-control"

/** The program's name, version and maker's address, set at build time. */
namespace ProductInfo
{
    constexpr const char* name = "Vostrel TQ9 Control";
    constexpr const char* version = TQ9_VERSION;
    constexpr const char* makerUrl = TQ9_MAKER_URL;
    constexpr const char* commandName = TQ9_COMMAND_NAME;

    /** The option that opens the window with the demo's unit. */
    constexpr const char* demoOption = "--demo";
    /** The serial number of the demo's simulated unit. */
    constexpr const char* demoSerial = "DEMO0001";
    /** What the demo's window calls itself, after the program's name. */
    constexpr const char* demoTitle = "Demo";
    /** What follows "no unit found" wherever it is said: how to try the program without one. */
    constexpr const char* noUnitHint = "connect one, or try the demo: " TQ9_COMMAND_NAME " --demo";
}
