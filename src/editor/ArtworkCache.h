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

    /** A drawing's data as the binary resources hold it; none by default. */
    struct Artwork
    {
        const char* data = nullptr;
        int size = 0;
    };

    /** The drawing, parsed the first time it is asked for; nullptr for no data. */
    const juce::Drawable* get (const char* data, int size);

    /** Gives button its drawings: normal, under the mouse, on, and on under the mouse. */
    void setImages (juce::DrawableButton& button, Artwork normal, Artwork over, Artwork on, Artwork overOn);

private:
    std::map<const char*, std::unique_ptr<juce::Drawable>> drawings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArtworkCache)
};
