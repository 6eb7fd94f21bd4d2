#pragma once

#ifndef TQ9_VERSION
 #define TQ9_VERSION "0.0.0"
#endif

#ifndef TQ9_MAKER_URL
 #define TQ9_MAKER_URL "https://www.tamberlyn-audio.com"
#endif

/** The program's name, version and maker's address, set at build time. */
namespace ProductInfo
{
    constexpr const char* name = "Vostrel TQ9 Control";
    constexpr const char* version = TQ9_VERSION;
    constexpr const char* makerUrl = TQ9_MAKER_URL;
}
