/*
 * Checks the pure geometry and look-selection functions behind button and pop-up painting against
 * worked numbers, with no widget or window involved. The functions cover which look a push button
 * or menu button takes, how wide each width mode draws the box, and where the box, inner area and
 * caption clip lie with and without a shadow. They also cover how many rows the gloss cuts, where
 * captions, baselines, icons and texture tiles start, and how a pop-up splits its width between
 * caption, separator and arrow zone. Most tests are case tables whose names are streamed into each
 * failure, so a failing row names itself.
 */
#include "kit/buttons/paint_geometry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kit::Look;
using kit::Point;
using kit::Rect;

// Focus alone raises only the fill to Over and leaves the caption Normal. A pressed button shows
// Pressed for both parts whatever the pointer or focus do.
TEST(ButtonLooks, PushButtonFocusGivesTheOverFillButNotTheOverCaption) {
    struct Case {
        const char* name;
        bool down, over, focus;
        Look fill, caption;
    };
    // clang-format off
    const Case cases[] = {
        {"Idle",                  false, false, false, Look::Normal,  Look::Normal},
        {"FocusOnly",             false, false, true,  Look::Over,    Look::Normal},
        {"PointerOver",           false, true,  false, Look::Over,    Look::Over},
        {"PressedWinsOverAll",    true,  true,  true,  Look::Pressed, Look::Pressed},
        {"PressedWithoutPointer", true,  false, false, Look::Pressed, Look::Pressed},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The fill and the caption are chosen separately from the same three flags, so each is
        // checked on its own.
        const auto looks = kit::SelectPushButtonLooks(c.down, c.over, c.focus);
        EXPECT_EQ(looks.fill, c.fill) << c.name;
        EXPECT_EQ(looks.caption, c.caption) << c.name;
    }
}

// Only the pressed and pointer-over flags exist here, and pressed wins when both are set.
TEST(ButtonLooks, MenuButtonIgnoresTheFocus) {
    EXPECT_EQ(kit::SelectMenuButtonLook(false, false), Look::Normal);
    EXPECT_EQ(kit::SelectMenuButtonLook(false, true), Look::Over);
    EXPECT_EQ(kit::SelectMenuButtonLook(true, false), Look::Pressed);
    EXPECT_EQ(kit::SelectMenuButtonLook(true, true), Look::Pressed);
}

// Mode 0 draws the control's width. Mode 1 draws the caption rounded up plus two paddings, capped
// at the control's width. Mode 2 and the other values tried (200, 255) widen the control but never
// narrow it, and never past the room. Example: room 10 is below the control's 40, so the 40 is
// kept.
TEST(ButtonWidth, WidthModes) {
    struct Case {
        const char* name;
        int mode, padding, control;
        double caption;
        int room, drawn, controlAfter;
    };
    // clang-format off
    const Case cases[] = {
        // Ceil(17.2) = 18; 18 + 2 * 15 = 48.
        {"Mode0TakesTheControlWidth",        0,   15, 100,    17.2, 500, 100, 100},
        {"Mode1CaptionPlusPadding",          1,   15, 100,    17.2, 500,  48, 100},
        // 48 > 30: the face stops at the control's edge, its right rim inside.
        {"Mode1NeverWiderThanTheControl",    1,   15,  30,    17.2, 500,  30,  30},
        {"Mode1LongCaptionTakesTheControl",  1,   15, 200, 19232.4, 500, 200, 200},
        {"Mode1EmptyCaption",                1,   15, 100,     0.0, 500,  30, 100},
        {"Mode1WholeWidthNotRoundedUp",      1,   15, 100,    18.0, 500,  48, 100},
        {"Mode2WidensANarrowControl",        2,   15,  40,    17.2, 500,  48,  48},
        {"Mode2NeverNarrows",                2,   15,  60,    17.2, 500,  60,  60},
        // Ceil(19232.4) + 30 = 19263, more than the 300 pixels up to the container's edge.
        {"Mode2WidensOnlyToTheRoom",         2,   15,  40, 19232.4, 300, 300, 300},
        {"Mode2NoRoomKeepsTheControlWidth",  2,   15,  40, 19232.4,  10,  40,  40},
        {"Mode255BehavesAsMode2",          255,   15,  40,    17.2, 500,  48,  48},
        {"Mode200BehavesAsMode2",          200,   15,  60,    17.2, 500,  60,  60},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The drawn value is what gets painted, and the control value is the control's width
        // afterwards. In this table only the mode 2 rows change the control.
        const auto w = kit::ButtonDrawnWidth(c.mode, c.padding, c.control, c.caption, c.room);
        EXPECT_EQ(w.drawn, c.drawn) << c.name;
        EXPECT_EQ(w.control, c.controlAfter) << c.name;
    }
}

// The inner area is inset by the border on every side: 100 - 2 × 1 = 98. The caption clip takes
// one more pixel from the left and from the right: border 3 gives x 4 and 54 - 2 = 52.
TEST(ButtonLayout, DefaultBoxesWithAndWithoutShadow) {
    // 100 x 25, border 1: inner 98 x 23 at (1, 1); caption clip (2, 1, 96, 23).
    const auto plain = kit::LayoutButton(100, 25, 1, false);
    EXPECT_EQ(plain.box, (Rect{0, 0, 100, 25}));
    EXPECT_EQ(plain.inner, (Rect{1, 1, 98, 23}));
    EXPECT_EQ(plain.captionClip, (Rect{2, 1, 96, 23}));
    // With a shadow the box is one row lower, the caption clip keeps the full height.
    const auto shadowed = kit::LayoutButton(100, 25, 1, true);
    // The shadow takes one row off the box's bottom, so the inner area is 22 high. The caption
    // clip keeps 23, so the caption sits where it does without a shadow.
    EXPECT_EQ(shadowed.shadow, 1);
    EXPECT_EQ(shadowed.box, (Rect{0, 0, 100, 24}));
    EXPECT_EQ(shadowed.inner, (Rect{1, 1, 98, 22}));
    EXPECT_EQ(shadowed.captionClip, (Rect{2, 1, 96, 23}));
    const auto thick = kit::LayoutButton(60, 30, 3, false);
    EXPECT_EQ(thick.inner, (Rect{3, 3, 54, 24}));
    EXPECT_EQ(thick.captionClip, (Rect{4, 3, 52, 24}));
}

// If half the height reaches the radius, the cut is radius - 1. Otherwise it is the half-height
// truncated. Either way it is at least 1: height 1 gives 0.5, which becomes 1.
TEST(ButtonGloss, UpperCutRows) {
    struct Case {
        const char* name;
        int height, radius, cut;
    };
    // clang-format off
    const Case cases[] = {
        {"HalfHeightNotBelowRadius",  25,  5,  4},   // 12.5 >= 5: Max(1, 4)
        {"RadiusZeroKeepsTopRow",     25,  0,  1},   // Max(1, -1)
        {"RadiusOne",                 25,  1,  1},
        {"LowControlBigRadius",       20, 15, 10},   // 10 < 15: Trunc(10)
        {"OddHeightTruncates",        21, 15, 10},   // Trunc(10.5)
        {"TinyControl",                1, 15,  1},   // Max(1, 0.5) = 1
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(kit::ButtonUpperGlossCut(c.height, c.radius), c.cut) << c.name;
    // The lower gloss keeps radius - 1 rows, at least 1: radius 5 gives 4, while 0 and 1 both give
    // 1.
    EXPECT_EQ(kit::LowerGlossRows(5), 4);
    EXPECT_EQ(kit::LowerGlossRows(0), 1);
    EXPECT_EQ(kit::LowerGlossRows(1), 1);
}

// Centring truncates clip - caption first and then halves with integer division toward zero, so
// -11.4 becomes -11 and then -5, not -6. Left alignment starts at border + delta, 1 + 5 = 6. Right
// alignment truncates 49.5 to 49. Any other alignment value starts at 0.
TEST(ButtonCaption, LeftEndByAlignment) {
    struct Case {
        const char* name;
        int align, clip;
        double caption;
        int border, delta, x;
    };
    // clang-format off
    const Case cases[] = {
        {"CentredTruncatesBeforeHalving",  3, 96, 107.4, 1, 0, -5},  // Trunc(-11.4) = -11, \2 = -5
        {"Centred",                        3, 96,  40.5, 1, 0, 27},  // Trunc(55.5) = 55, \2 = 27
        {"LeftAddsBorderAndDelta",         0, 96,  40.5, 1, 5,  6},
        {"Right",                          1, 96,  40.5, 1, 5, 49},  // Trunc(96 - 40.5 - 1 - 5)
        {"OtherValueHasNoMargin",          2, 96,  40.5, 1, 5,  0},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(kit::ButtonCaptionLeft(c.align, c.clip, c.caption, c.border, c.delta), c.x)
            << c.name;
}

// The fourth argument is subtracted after centring. Halving truncates toward zero, so a text
// taller than the height moves up by 2 rather than 3: -2 + 12 - 0 = 10.
TEST(ButtonCaption, BaselineCentresOnTheWholeHeight) {
    // (25 - 14) \ 2 + 11 - 1 = 15 in clip coordinates, 16 in the control's.
    EXPECT_EQ(kit::CaptionBaseline(25, 14, 11, 1), 15);
    // (10 - 15) \ 2 = -2, not -3.
    EXPECT_EQ(kit::CaptionBaseline(10, 15, 12, 0), 10);
}

TEST(ButtonIcon, CentredWithTruncatingHalves) {
    EXPECT_EQ(kit::CenteredAt(49, 29, 20, 20), (Point{14, 4}));
    EXPECT_EQ(kit::CenteredAt(30, 20, 35, 25), (Point{-2, -2}));
}

// Tiles go row by row, each x stepping by the tile's width, so index 5 ends the first row of 6 and
// index 6 starts the second. That gives 6 columns (0 to 85) times 2 rows (0 and 17).
TEST(ButtonTexture, Placements) {
    // 17 x 17 into 98 x 23: x = 0, 17, 34, 51, 68, 85; y = 0, 17.
    const auto tiles = kit::TexturePlacements(98, 23, 17, 17);
    ASSERT_EQ(tiles.size(), 12u);
    EXPECT_EQ(tiles[0], (Point{0, 0}));
    EXPECT_EQ(tiles[5], (Point{85, 0}));
    EXPECT_EQ(tiles[6], (Point{0, 17}));
    EXPECT_EQ(tiles[11], (Point{85, 17}));
    // Covering textures are drawn once.
    EXPECT_EQ(kit::TexturePlacements(98, 23, 98, 23), (std::vector<Point>{{0, 0}}));
    // A texture at least as wide and as high as the area is drawn once at the origin, however much
    // it overhangs.
    EXPECT_EQ(kit::TexturePlacements(98, 23, 200, 40), (std::vector<Point>{{0, 0}}));
    // Wide but not high enough: tiled, (0, 0) and (0, 20).
    EXPECT_EQ(kit::TexturePlacements(98, 23, 120, 20), (std::vector<Point>{{0, 0}, {0, 20}}));
    // Inclusive limit: a tile starts exactly at the right edge.
    EXPECT_EQ(kit::TexturePlacements(98, 16, 49, 17),
              (std::vector<Point>{{0, 0}, {49, 0}, {98, 0}}));
}

TEST(PopupLayout, SettingsWindowChooser) {
    // 103 x 29, border 1, zone 25, arrows 6 x 17.
    const auto p = kit::LayoutPopup(103, 29, 1, false, 25, 6, 17);
    EXPECT_EQ(p.box, (Rect{0, 0, 103, 29}));
    EXPECT_EQ(p.inner, (Rect{1, 1, 101, 27}));
    EXPECT_EQ(p.zone, (Rect{76, 0, 25, 27}));
    EXPECT_EQ(p.separator, (Rect{75, 0, 1, 27}));
    EXPECT_EQ(p.normalHighlight, (Rect{1, 0, 99, 27}));
    EXPECT_EQ(p.highlight, (Rect{0, 0, 101, 27}));
    EXPECT_EQ(p.arrows, (Point{87, 6}));  // 103 + (25 - 6) \ 2 - 25
    EXPECT_EQ(p.captionClip, (Rect{2, 1, 74, 27}));
    EXPECT_EQ(p.maxTextWidth, 76);  // 103 - 6 - 1 - 20
}

// With no zone, the zone and separator rectangles are empty and the caption clip runs to the inner
// area's width less 2, which is 99.
TEST(PopupLayout, NoZoneNoTextureAndShadow) {
    const auto p = kit::LayoutPopup(103, 29, 1, false, 0, 6, 17);
    EXPECT_EQ(p.zone, (Rect{}));
    EXPECT_EQ(p.separator, (Rect{}));
    EXPECT_EQ(p.arrows.x, 92);  // 103 - 6 - 5
    EXPECT_EQ(p.captionClip, (Rect{2, 1, 99, 27}));
    EXPECT_EQ(kit::LayoutPopup(103, 29, 1, false, 25, 0, 0).maxTextWidth, 82);  // W - b - 20
    const auto s = kit::LayoutPopup(103, 29, 1, true, 25, 6, 17);
    EXPECT_EQ(s.box.h, 28);
    EXPECT_EQ(s.inner.h, 26);
    EXPECT_EQ(s.captionClip.h, 27);  // one row below the inner area
    EXPECT_EQ(s.arrows.y, 6);        // centred on the whole height
    EXPECT_EQ(kit::LayoutPopup(50, 10, 1, false, 25, 6, 17).arrows.y, -3);
}

// Without the half rule the cut is radius - 1, at least 1, at any height. With it, half the height
// below the radius gives the truncated half: 7 gives 3.5, which becomes 3.
TEST(PopupGloss, UpperCutRules) {
    struct Case {
        const char* name;
        int height, radius;
        bool halfRule;
        int cut;
    };
    // clang-format off
    const Case cases[] = {
        {"PlainRuleAnyHeight",      7, 5, false, 4},
        {"HalfRuleTallControl",    10, 5, true,  4},
        {"HalfRuleLowControl",      7, 5, true,  3},
        {"HalfRuleOneRow",          1, 5, true,  1},
        {"RadiusZero",             29, 0, false, 1},
        {"RadiusOne",              29, 1, true,  1},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(kit::PopupUpperGlossCut(c.height, c.radius, c.halfRule), c.cut) << c.name;
}

TEST(PopupCaption, CentredOnItsFullWidth) {
    EXPECT_EQ(kit::PopupCaptionLeft(74, 40.5), 16);  // Trunc(33.5) \ 2
    EXPECT_EQ(kit::PopupCaptionLeft(74, 85.0), -5);  // -11 \ 2
}

}  // namespace
