#pragma once

#include <juce_core/juce_core.h>

/** What the host test loads and drives, from its command line. */
struct HostTestSettings
{
    juce::String format;      // "VST3" or "LV2"
    juce::File bundle;        // the built bundle folder
    juce::String lv2Uri;      // the LV2 plug-in's URI
    juce::File parameters;    // the parameter set's dump
    juce::File unitTool;      // tq9-unit, which drives the preloaded virtual unit

    /** The settings of this run, read by main before the tests start. */
    static HostTestSettings& get();
};
