#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

//==============================================================================
/**
    Parses each drawing once while an editor is built: many buttons show the
    same artwork, and a button keeps its own copy of what it is given.
*/
class ArtworkCache
{
public:
    ArtworkCache() = default;

    /** The drawing, parsed the first time it is asked for; nullptr for no data. */
    const juce::Drawable* get (const char* data, int size);

private:
    std::map<const char*, std::unique_ptr<juce::Drawable>> drawings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtworkCache)
};
