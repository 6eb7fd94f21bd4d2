#include "LyraseneStandaloneWindow.h"

#include <gtest/gtest.h>

namespace
{
    using juce::Point;
    using juce::Rectangle;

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

    constexpr int width = 1112;
    constexpr int height = 690;
}

TEST (LyraseneStandaloneWindow, initialPositionRule)
{
    struct Case
    {
        const char* what;
        Point<int> stored;
        juce::Array<juce::Displays::Display> displays;
        Point<int> expected;
    };

    const auto noPosition = juce::LyraseneStandaloneWindow::noStoredPosition;
    const Case cases[] {
        { "no stored position: centred in the main user area", { noPosition, noPosition }, { mainDisplay }, { 404, 215 } },
        { "centred on the main display, wherever it is listed", { noPosition, noPosition }, { secondDisplay, mainDisplay }, { 404, 215 } },
        { "windowX -100 with a real windowY counts as none", { noPosition, 300 }, { mainDisplay }, { 404, 215 } },
        { "windowY -100 with a real windowX counts as none", { 300, noPosition }, { mainDisplay }, { 404, 215 } },
        { "inside the display: kept", { 100, 200 }, { mainDisplay }, { 100, 200 } },
        { "beyond the right edge: right edge on the user area's", { 1500, 200 }, { mainDisplay }, { 1920 - width, 200 } },
        { "negative y: raised to the user area's top", { 100, -50 }, { mainDisplay }, { 100, 40 } },
        { "below the bottom: bottom edge on the user area's", { 100, 900 }, { mainDisplay }, { 100, 1080 - height } },
        { "mostly on the second display: placed there", { 2500, 100 }, { mainDisplay, secondDisplay }, { 1920 + 1280 - width, 100 } },
        { "on a display that no longer exists: pulled onto one", { 5000, 3000 }, { mainDisplay }, { 1920 - width, 1080 - height } },
        { "a window larger than the user area keeps its top-left inside", { 300, 300 }, { display ({ 0, 0, 800, 600 }, { 0, 0, 800, 600 }, true) }, { 0, 0 } },
        { "no displays at all", { 100, 100 }, {}, { 0, 0 } },
    };

    for (auto& c : cases)
        EXPECT_EQ (juce::LyraseneStandaloneWindow::computeInitialPosition (c.stored, width, height, c.displays), c.expected)
            << c.what;
}
