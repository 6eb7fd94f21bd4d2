/*
 * Checks where the standalone window goes when it opens, by calling the static computePosition
 * with plain numbers, so no window is opened and no real screen matters. The display helper builds
 * the made-up screens, and width and height are the window size used throughout. One test goes
 * through a table of stored positions and expected results. The others bring in the display scale:
 * one converts physical pixels to logical coordinates, places the window and converts back, and
 * the last takes a screen too small for the window.
 */
#include "LyraseneStandaloneWindow.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    using juce::Point;
    using juce::Rectangle;
    using Window = juce::LyraseneStandaloneWindow;

    // Sets just the two areas and the main flag; the other fields keep the framework's defaults. A
    // scale therefore has to be worked into the rectangles by the caller, as the scale test does.
    juce::Displays::Display display (Rectangle<int> total, Rectangle<int> user, bool isMain)
    {
        juce::Displays::Display d;
        d.totalArea = total;
        d.userArea = user;
        d.isMain = isMain;
        return d;
    }

    // A 1920 x 1080 main display with a 40-pixel panel at the top, and a
    // 1280 x 1024 display to its right without one.
    const auto mainDisplay = display ({ 0, 0, 1920, 1080 }, { 0, 40, 1920, 1040 }, true);
    const auto secondDisplay = display ({ 1920, 0, 1280, 1024 }, { 1920, 0, 1280, 1024 }, false);
    // Leaves only 254 x 78 pixels around the 1112 x 690 window, so a position that suited a larger
    // screen soon has to move.
    const auto laptopDisplay = display ({ 0, 0, 1366, 768 }, { 0, 0, 1366, 768 }, true);

    // The content size without the frame. Centred in the main user area it gives x = (1920 - 1112)
    // / 2 = 404 and y = 40 + (1040 - 690) / 2 = 215.
    constexpr int width = 1112;
    constexpr int height = 690;
}

TEST (LyraseneStandaloneWindow, placementRule)
{
    struct Case
    {
        const char* what;
        Point<int> stored;
        juce::Array<juce::Displays::Display> displays;
        Point<int> expected;
        // Top, left, bottom, right. Stored and expected positions are those of the content, while
        // the frame around it must fit too: with { 30, 4, 4, 4 } on the laptop display the outer
        // size is 1120 x 724, its corner is centred at 123, 22 and the content lands at 127, 52.
        juce::BorderSize<int> frame {};
    };

    constexpr auto noPosition = Window::noStoredPosition;
    // The extremes of int: adding the window's size to the largest would overflow in int
    // arithmetic, so these rows need the rule to cope before it clamps.
    constexpr auto most = std::numeric_limits<int>::max();
    constexpr auto least = std::numeric_limits<int>::min();
    const Case cases[] {
        { "no stored position: centred in the main user area", { noPosition, noPosition }, { mainDisplay }, { 404, 215 } },
        { "centred on the main display, wherever it is listed", { noPosition, noPosition }, { secondDisplay, mainDisplay }, { 404, 215 } },
        { "windowX -100 with a real windowY counts as none", { noPosition, 300 }, { mainDisplay }, { 404, 215 } },
        { "windowY -100 with a real windowX counts as none", { 300, noPosition }, { mainDisplay }, { 404, 215 } },
        { "centred with its frame", { noPosition, noPosition }, { laptopDisplay }, { 127, 52 }, { 30, 4, 4, 4 } },
        { "centred but larger than the main display: top-left on it", { noPosition, noPosition },
          { display ({ 0, 0, 800, 600 }, { 0, 0, 800, 600 }, true) }, { 0, 0 } },
        { "inside the display: kept", { 100, 200 }, { mainDisplay }, { 100, 200 } },
        { "beyond the right edge: right edge on the user area's", { 1500, 200 }, { mainDisplay }, { 1920 - width, 200 } },
        { "negative y: raised to the user area's top", { 100, -50 }, { mainDisplay }, { 100, 40 } },
        { "below the bottom: bottom edge on the user area's", { 100, 900 }, { mainDisplay }, { 100, 1080 - height } },
        { "mostly on the second display: placed there", { 2500, 100 }, { mainDisplay, secondDisplay }, { 1920 + 1280 - width, 100 } },
        { "across both displays, kept where it is", { 1400, 100 }, { mainDisplay, secondDisplay }, { 1400, 100 } },
        { "the second display removed: onto the main one", { 2500, 100 }, { mainDisplay }, { 1920 - width, 100 } },
        { "far beyond every display: onto the nearest, not the last listed", { -3000, 500 }, { mainDisplay, secondDisplay },
          { 0, 1080 - height } },
        { "a smaller screen than the one it was on", { 1500, 600 }, { laptopDisplay }, { 1366 - width, 768 - height } },
        { "the frame counts: its right and top edges inside too", { 1500, 20 }, { mainDisplay }, { 1920 - 5 - width, 70 },
          { 30, 5, 5, 5 } },
        { "larger than the user area: top-left inside", { 300, 300 }, { display ({ 0, 0, 800, 600 }, { 0, 0, 800, 600 }, true) },
          { 0, 0 } },
        { "larger than the user area with a frame: the frame's corner on it", { 300, 300 },
          { display ({ 0, 0, 800, 600 }, { 0, 0, 800, 600 }, true) }, { 4, 30 }, { 30, 4, 4, 4 } },
        { "hostile coordinates: the largest", { most, most }, { mainDisplay }, { 1920 - width, 1080 - height } },
        { "hostile coordinates: the smallest", { least, least }, { mainDisplay, secondDisplay }, { 0, 40 } },
        { "no displays at all", { 100, 100 }, {}, { 0, 0 } },
    };

    for (auto& c : cases)
        EXPECT_EQ (Window::computePosition (c.stored, width, height, c.frame, c.displays), c.expected) << c.what;
}

// The framework gives displays and windows in logical coordinates, physical
// pixels divided by the scale; the window keeps its logical size, so a larger
// scale makes it larger on the screen. Each case is in physical pixels and
// converted both ways as the framework converts them.
TEST (LyraseneStandaloneWindow, placementHoldsInPhysicalPixelsAtEveryScale)
{
    // The start is given in physical pixels and the result is judged there too, so one row serves
    // every scale.
    struct Case
    {
        const char* what;
        Point<int> physicalTopLeft;
        bool withSecondDisplay;
        // Index into physicalUserAreas: 0 is the main display, 1 the second. It stays 0 for a
        // position on a second display that is no longer listed.
        int expectedDisplay;
    };

    const Rectangle<int> mainArea { 0, 0, 1920, 1080 }, mainUserArea { 0, 40, 1920, 1040 };
    const Rectangle<int> secondArea { 1920, 0, 2560, 1440 };
    const Case cases[] {
        { "well inside the main display", { 100, 100 }, true, 0 },
        { "near the right and bottom edges of the main display", { 1500, 900 }, false, 0 },
        { "near the right and bottom edges of the second display", { 4000, 1300 }, true, 1 },
        { "on the second display, which is gone", { 3000, 300 }, false, 0 },
    };

    // The window covers about 778 x 483 physical pixels at 0.7 and 1668 x 1035 at 1.5, where it
    // only just fits the main user area's 1040 rows.
    for (const auto scale : { 0.7, 1.0, 1.5 })
    {
        const auto toLogical = [scale] (Rectangle<int> physical) { return (physical.toDouble() / scale).toNearestInt(); };
        const auto logicalDisplay = [&] (Rectangle<int> total, Rectangle<int> user, bool isMain)
        {
            return display (toLogical (total), toLogical (user), isMain);
        };

        for (auto& c : cases)
        {
            juce::Array<juce::Displays::Display> displays { logicalDisplay (mainArea, mainUserArea, true) };
            // Holds both areas even when the second display is not listed, so expectedDisplay is a
            // valid index in each row.
            const Rectangle<int> physicalUserAreas[] { mainUserArea, secondArea };

            if (c.withSecondDisplay)
                displays.add (logicalDisplay (secondArea, secondArea, false));

            const auto what = juce::String (c.what) + " at scale " + juce::String (scale);
            const auto stored = (c.physicalTopLeft.toDouble() / scale).roundToInt();
            const auto position = Window::computePosition (stored, width, height, {}, displays);
            // Back to physical pixels. For the start 1500, 900 at 1.5 the stored position is 1000,
            // 600; clamping to the logical edges 1280 and 720 gives 168, 30, which is 252, 45 in
            // physical pixels, with the far corner exactly at 1920, 1080.
            const auto physical = Rectangle<int> (position.x, position.y, width, height).toDouble() * scale;
            const auto target = physicalUserAreas[c.expectedDisplay].toDouble();

            // Within a physical pixel: logical coordinates are whole numbers.
            EXPECT_TRUE (target.expanded (1.0).contains (physical)) << what << ": at " << physical.toString();

            // Judged without the one-pixel tolerance, so only a window that truly fits must stay
            // put. The start 100, 100 qualifies at 1.0, but at 1.5 its bottom would be at 1135.5,
            // below 1080, and it has to move.
            if (target.contains (Rectangle<int> (stored.x, stored.y, width, height).toDouble() * scale))
            {
                EXPECT_EQ (position, stored) << what << ": moved though wholly on its display";
            }
        }
    }
}

TEST (LyraseneStandaloneWindow, aWindowLargerThanTheDisplayAtItsScaleKeepsItsTitleBarOnIt)
{
    // 150 % on a 1024 x 768 screen: the window is 1668 x 1035 pixels.
    const auto small = display ({ 0, 0, 683, 512 }, { 0, 0, 683, 512 }, true);

    // Starts beyond the screen's middle, off its top-left corner and just inside it. The window
    // exceeds the screen in both directions, so the top-left corner wins each time.
    for (const auto stored : { Point<int> { 500, 400 }, Point<int> { -400, -300 }, Point<int> { 20, 10 } })
    {
        EXPECT_EQ (Window::computePosition (stored, width, height, {}, { small }), Point<int>()) << stored.toString();
    }
}
