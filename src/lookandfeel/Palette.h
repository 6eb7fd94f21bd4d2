#pragma once

#include <juce_graphics/juce_graphics.h>

//==============================================================================
/**
    The program's few fixed colours: the face of knobs, buttons, boxes and
    menus, and one accent per band, shared by the knobs and the band artwork.
*/
namespace Palette
{
    inline const juce::Colour panelGrey { 0xff3f4040 };

    inline const juce::Colour lowBand  { 0xfff3818f };
    inline const juce::Colour midBand  { 0xff5cc0b1 };
    inline const juce::Colour highBand { 0xffd3b8d9 };

    /** The colour with its alpha byte replaced by 0x80, for disabled controls. */
    inline juce::Colour halfAlpha (juce::Colour colour)
    {
        return colour.withAlpha ((juce::uint8) 0x80);
    }
}
