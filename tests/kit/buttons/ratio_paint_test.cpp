// A button painted for a screen at 200 %: its caption and its rounded box are drawn among the
// screen's own pixels, not drawn at 100 % and doubled.
#include "buttons_test_util.h"
#include "kit/base/ui_module.h"
#include "kit/buttons/ui_button.h"
#include "platform/pictures/graphics.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>

namespace {

using namespace buttonstest;

constexpr platform::Color kWindow = C(0x333538);

/// The 2 × 2 blocks at even device coordinates within the box that hold more than one colour.
/// A drawing made at 100 % and doubled has none.
int MixedBlocks(const QImage& image, int left, int top, int right, int bottom) {
    int mixed = 0;
    for (int y = top & ~1; y + 1 < bottom; y += 2) {
        for (int x = left & ~1; x + 1 < right; x += 2) {
            const QRgb c = image.pixel(x, y);
            if (image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c ||
                image.pixel(x + 1, y + 1) != c)
                ++mixed;
        }
    }
    return mixed;
}

class RatioPaint : public ::testing::Test {
protected:
    void SetUp() override {
        UI_Module::ResetDefaults();
        w = new ProbeWindow;
        w->layout = [this](ProbeWindow& win) {
            win.SetWidth(300);
            win.SetHeight(100);
            win.SetHasBackColor(true);
            win.SetBackColor(kWindow);
            button = &win.Add<UI_Button>([](auto& b) {
                b.SetLeft(10);
                b.SetTop(10);
                b.SetWidth(100);
                b.SetHeight(25);
            });
        };
        w->Build();
        button->MyStyle.WidthMode = 0;
    }
    void TearDown() override {
        w->Close();
        FlushDeletes();
        UI_Module::ResetDefaults();
    }
    ProbeWindow* w = nullptr;
    UI_Button* button = nullptr;
};

TEST_F(RatioPaint, AtRatio2TheCaptionAndTheBoxAreDrawnAtDeviceResolution) {
    button->SetCaption("Do the Job");
    button->SetPaintRatio(2);
    const platform::Picture& p = button->Render();
    SavePng(p, "button_ratio2.png", 4);
    // 100 × 25 logical pixels are 200 × 50 device pixels.
    ASSERT_EQ(p.Ratio(), 2.0);
    ASSERT_EQ(p.Width(), 100);
    ASSERT_EQ(p.DeviceWidth(), 200);
    ASSERT_EQ(p.DeviceHeight(), 50);
    const QImage& image = p.Image();
    // The border at logical (50, 0) is both device rows 0 and 1 (0x202224, as at 100 %); the
    // middle of the inner area at logical row 12 (0x31353A at 100 %) is device rows 24 and 25.
    EXPECT_EQ(Hex(At(p, 100, 0)), "0x202224");
    EXPECT_EQ(Hex(At(p, 101, 1)), "0x202224");
    EXPECT_EQ(Hex(At(p, 10, 24)), "0x31353A");
    EXPECT_EQ(Hex(At(p, 10, 25)), "0x31353A");
    // The caption lies in the clip (2, 1, 96, 23): device (4, 2) to (196, 48). Glyph edges at
    // the device's resolution split many aligned blocks; a doubled caption splits none.
    EXPECT_GT(MixedBlocks(image, 4, 2, 196, 48), 20);
    // The box's top-left corner (the default radius of 5, within logical 5 × 5, device 10 × 10)
    // is rounded among the device pixels: its rim splits some aligned blocks too.
    EXPECT_GT(MixedBlocks(image, 0, 0, 10, 10), 0);
}

TEST_F(RatioPaint, AtRatio1EveryPixelIsAsBefore) {
    button->SetCaption("Do the Job");
    button->Render();
    const platform::PicturePtr plain = button->LastPaint()->Copy();
    button->SetPaintRatio(1);
    const platform::Picture& p = button->Render();
    ASSERT_EQ(p.DeviceWidth(), 100);
    EXPECT_EQ(p.Image(), plain->Image());
}

}  // namespace
