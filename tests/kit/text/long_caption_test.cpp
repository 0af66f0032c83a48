// No caption breaks a control: every kit control given a caption of 2,000 characters (a
// translation gone wrong) paints without an exception at 100 % and at 200 %, keeps its place
// and size within its window, and still shows its own rim where it has one.
#include "kit/base/control_drawing.h"
#include "kit/buttons/ui_button.h"
#include "kit/buttons/ui_menubutton.h"
#include "kit/buttons/ui_popupmenu.h"
#include "kit/text/ui_breadcrumbs.h"
#include "kit/text/ui_colorpicker.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "kit/toggles/ui_label.h"
#include "kit/toggles/ui_radiobutton.h"
#include "platform/pictures/picture.h"
#include "platform/widgets/window.h"
#include "support/inspection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>

namespace {

// 2,000 characters in words, so that the wrapping controls have something to wrap.
std::string LongCaption() {
    std::string text;
    while (text.size() < 2000)
        text += "Appliquer ";
    text.resize(2000);
    return text;
}

/// A dark window 400 × 120 holding the one control a row makes, at (10, 10).
class OneControlWindow : public platform::Window {
public:
    std::function<platform::Canvas&(platform::Window&, QWidget*)> make;
    platform::Canvas* control = nullptr;

    template <typename T>
    T& Add(QWidget* parent, const std::function<void(T&)>& stored) {
        return AddControl<T>(parent, stored);
    }

protected:
    void Layout() override {
        setGeometry(100, 100, 400, 120);
        SetHasBackColor(true);
        SetBackColor(platform::RGB(0x33, 0x35, 0x38));
        control = &make(*this, this);
    }
};

struct CaptionCase {
    const char* name;
    /// Builds the control at (10, 10) with its stored size; the caption comes after Open.
    std::function<platform::Canvas&(OneControlWindow&, QWidget*)> make;
    std::function<void(platform::Canvas&, const std::string&)> caption;
    /// The control's width after the paint.
    int widthAfter;
    /// The logical column of the control's right rim on its middle row, or -1 when it has no
    /// rim of the kit's border colour there.
    int rimColumn;
};

template <typename T>
std::function<platform::Canvas&(OneControlWindow&, QWidget*)> Made(int w, int h) {
    return [w, h](OneControlWindow& win, QWidget* parent) -> platform::Canvas& {
        return win.Add<T>(parent, [w, h](T& c) { c.setGeometry(10, 10, w, h); });
    };
}

template <typename T>
std::function<void(platform::Canvas&, const std::string&)> ButtonCaption(int widthMode) {
    return [widthMode](platform::Canvas& c, const std::string& text) {
        auto& b = static_cast<T&>(c);
        b.MyStyle.WidthMode = widthMode;
        b.SetCaption(text);
    };
}

const CaptionCase kCaptionCases[] = {
    // The face of every width mode is composed at the control's width: mode 1 fits the face to
    // the caption but never past the control, mode 2 widens the control only to the room its
    // window holds, which keeps 20 px from the window's edge (400 − 20 − 10 = 370).
    {"ButtonWidthMode0", Made<UI_Button>(88, 29), ButtonCaption<UI_Button>(0), 88, 87},
    {"ButtonWidthMode1", Made<UI_Button>(88, 29), ButtonCaption<UI_Button>(1), 88, 87},
    {"ButtonWidthMode2", Made<UI_Button>(88, 29), ButtonCaption<UI_Button>(2), 370, 369},
    {"MenuButton", Made<UI_MenuButton>(88, 29), ButtonCaption<UI_MenuButton>(1), 88, 87},
    {"PopupMenu", Made<UI_PopupMenu>(103, 29),
     [](platform::Canvas& c, const std::string& text) {
         auto& p = static_cast<UI_PopupMenu&>(c);
         p.AddRow(text);
         p.SetListIndex(0);
     },
     103, 102},
    {"Checkbox", Made<UI_Checkbox>(340, 20),
     [](platform::Canvas& c, const std::string& text) {
         static_cast<UI_Checkbox&>(c).Caption = text;
     },
     340, -1},
    {"RadioButton", Made<UI_RadioButton>(340, 20),
     [](platform::Canvas& c, const std::string& text) {
         static_cast<UI_RadioButton&>(c).Caption = text;
     },
     340, -1},
    {"Label", Made<UI_Label>(300, 20),
     [](platform::Canvas& c, const std::string& text) { static_cast<UI_Label&>(c).SetText(text); },
     300, -1},
    {"MultilineLabel", Made<UI_Label>(300, 80),
     [](platform::Canvas& c, const std::string& text) {
         auto& l = static_cast<UI_Label&>(c);
         l.Multiline = true;
         l.SetText(text);
     },
     300, -1},
    // Four steps of (380 + 3 × 12) / 4 = 104, drawn at 0, 91, 183 and 275: the last one ends
    // at 275 + 104 = 379, its outline on column 378.
    {"StepBar", Made<UI_Breadcrumbs>(380, 29),
     [](platform::Canvas& c, const std::string& text) {
         static_cast<UI_Breadcrumbs&>(c).Tabs = {text, text, text, text};
     },
     380, 378},
    {"TextField", Made<UI_TextField>(100, 30),
     [](platform::Canvas& c, const std::string& text) {
         static_cast<UI_TextField&>(c).SetText(text);
     },
     100, -1},
    {"ColorPicker", Made<UI_ColorPicker>(123, 31),
     [](platform::Canvas& c, const std::string& text) {
         static_cast<UI_ColorPicker&>(c).SetText(text);
     },
     123, -1},
};

struct RatioCase {
    const char* name;
    double ratio;
};
const RatioCase kRatios[] = {{"At100", 1.0}, {"At200", 2.0}};

class LongCaptionTest : public ::testing::TestWithParam<std::tuple<CaptionCase, RatioCase>> {};

TEST_P(LongCaptionTest, TheControlPaintsWhole) {
    const CaptionCase& c = std::get<0>(GetParam());
    const double ratio = std::get<1>(GetParam()).ratio;
    auto* w = new OneControlWindow;
    w->make = [&c](platform::Window& win, QWidget* parent) -> platform::Canvas& {
        return c.make(static_cast<OneControlWindow&>(win), parent);
    };
    w->Build();
    platform::Canvas& control = *w->control;
    const QRect before = control.geometry();
    c.caption(control, LongCaption());
    control.SetPaintRatio(ratio);

    const platform::Picture* p = nullptr;
    EXPECT_NO_THROW(p = &control.Render());
    // A control that widens itself repaints at its new width.
    EXPECT_NO_THROW(p = &control.Render());
    ASSERT_NE(p, nullptr);
    testsupport::SaveForInspection(
        *p, std::string("long_caption_") + c.name + std::get<1>(GetParam()).name, 2);

    // In place, as high as before, its width as the row says (a widening button stops at the
    // window's edge), within the window.
    EXPECT_EQ(control.geometry().topLeft(), before.topLeft());
    EXPECT_EQ(control.height(), before.height());
    EXPECT_EQ(control.width(), c.widthAfter);
    EXPECT_LE(control.geometry().right(), 399);
    EXPECT_EQ(p->Width(), control.width());
    EXPECT_EQ(p->DeviceWidth(), static_cast<int>(std::ceil(control.width() * ratio)));

    // The right rim on the middle row, on the device columns of its logical column.
    if (c.rimColumn >= 0) {
        const int x = static_cast<int>(std::floor(c.rimColumn * ratio));
        const int y = static_cast<int>(control.height() * ratio / 2);
        const QRgb rim = p->Image().pixel(x, y) & 0xFFFFFF;
        EXPECT_EQ(rim, 0x202224u) << std::hex << rim;
    }
    w->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(EveryKitControl, LongCaptionTest,
                         ::testing::Combine(::testing::ValuesIn(kCaptionCases),
                                            ::testing::ValuesIn(kRatios)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
