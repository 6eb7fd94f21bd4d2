/*
 * Supplies a transparent image to draw on and checks that compare one of its pixels with a colour
 * or an alpha range. The checks return a gtest AssertionResult, so a failing EXPECT_TRUE prints
 * the pixel's position with the found and expected values. Colour checks go through near, and the
 * clear and opaque checks through alphaIn.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>

//==============================================================================
/** Small helpers for tests that render into an image and read pixels back. */
namespace PixelChecks
{
    // The last argument clears the image, so pixels nobody draws on have alpha 0, as isClear
    // expects.
    inline juce::Image blankImage (int width, int height)
    {
        return juce::Image (juce::Image::ARGB, width, height, true);
    }

    /** True when every channel, alpha included, is within tolerance. */
    inline bool near (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        // The channels are 8-bit but are subtracted as int, so 10 - 12 gives -2 and not a wrapped
        // value.
        return std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance
            && std::abs (actual.getRed() - expected.getRed()) <= tolerance
            && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
            && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
    }

    inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y,
                                               juce::Colour expected, int tolerance = 2)
    {
        // Outside the image getPixelAt returns transparent black, so callers must keep x and y
        // within it.
        const auto actual = image.getPixelAt (x, y);

        if (near (actual, expected, tolerance))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is #"
                                             << actual.toDisplayString (true) << ", expected #"
                                             << expected.toDisplayString (true);
    }

    inline ::testing::AssertionResult alphaIn (const juce::Image& image, int x, int y, int low, int high)
    {
        // Without the cast the message would print the 8-bit alpha as a character.
        const auto alpha = (int) image.getPixelAt (x, y).getAlpha();

        if (alpha >= low && alpha <= high)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") has alpha " << alpha
                                             << ", expected " << low << ".." << high;
    }

    inline ::testing::AssertionResult isClear (const juce::Image& image, int x, int y)
    {
        return alphaIn (image, x, y, 0, 8);
    }

    inline ::testing::AssertionResult isOpaque (const juce::Image& image, int x, int y)
    {
        // Mirrors isClear: both allow 8 steps of 255 for faint antialiasing.
        return alphaIn (image, x, y, 247, 255);
    }
}
