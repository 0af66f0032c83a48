/*
 * Draws a row of chevron-shaped steps on a canvas, one per caption line, one of them selected.
 * Painting builds an off-screen bar picture: each step gets a border-coloured picture whose mask
 * takes rounded ends from shared stencils plus chevron cuts. An inset face with the selected or
 * normal fill goes on top, followed by its caption. Event_Paint refills m_widths, and TabFromXY
 * hit-tests clicks against them, so clicks follow the last paint and find no step before the first
 * one. Every selection change goes through SetValue, which clamps, repaints and raises Action;
 * mouse clicks and the Left and Right keys both call it.
 */
#include "kit/text/ui_breadcrumbs.h"

#include "kit/base/control_drawing.h"
#include "kit/base/pellivor.h"
#include "kit/base/ui_module.h"
#include "kit/text/kit_paint.h"
#include "kit/text/step_layout.h"
#include "platform/pictures/graphics.h"
#include "platform/ui/keys.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using kit::Hex;
using kit::kBorderColor;
using kit::kRimGrey;
using kit::kShadowColor;
using kit::kTextShadowColor;

// The bar is about a text field's height but holds captions near its ends: a narrower ring.
constexpr int kBarFocusRingWidth = 2;

// Event_Open calls this, so it overwrites whatever was put in MyStyle before the control opened.
void WriteBuiltInStyle(UI_BreadcrumbsStyle& s) {
    s.CornerRadius = 5;
    s.BorderColor = kBorderColor;
    s.BorderWidth = 1;
    s.HasShadow = 0;
    s.ShadowColor = kShadowColor;
    s.ShadowTransparency = 50;
    s.FillKind = 2;
    s.FillTexture = 0;
    s.FillColor1 = Hex(0x474F59);
    s.FillColor2 = Hex(0x313338);
    s.FitToText = 0;
    s.TextPadding = 15;
    s.ChevronDepth = 12;
    s.TextFont.clear();
    s.TextSize = 0;
    s.TextBold = 1;
    s.TextItalic = 0;
    s.TextUnderline = 0;
    s.TextColor = Hex(0xFFFFFF);
    s.TextSelFont.clear();
    s.TextSelSize = 0;
    s.TextSelBold = 0;
    s.TextSelItalic = 0;
    s.TextSelUnderline = 0;
    s.TextSelColor = Hex(0xC8CDD5);
    s.HasTextShadow = 1;
    s.TextShadowColor = kTextShadowColor;
    // Normal captions get their shadow one pixel below, while the selected one gets it one pixel
    // above.
    s.TextShadowDY = 1;
    s.TextSelShadowDY = -1;
    s.SelFillKind = 1;
    s.SelFillTexture = 0;
    s.SelFillColor1 = Hex(0x313236);
    s.SelFillColor2 = Hex(0x000000);
    s.InnerShade = 1;
}

/// Copies `count` columns of one mask into another, from column `from` to column `to`: the
/// device columns that these logical ones cover (both pictures are made at one ratio). A run
/// that ends at the target's right edge is laid from that edge, so that the source's last
/// columns land on the target's last ones whichever way each side was rounded.
void CopyMaskColumns(platform::Picture& source, int from, platform::Picture& target, int to,
                     int count) {
    QImage& src = source.Mask()->Image();
    QImage& dst = target.Mask()->Image();
    const double ratio = target.Ratio();
    // A logical column is scaled by the ratio and rounded half up. For example, ratio 1.5 maps
    // column 7 to device column 11.
    const auto device = [ratio](int v) { return static_cast<int>(std::floor(v * ratio + 0.5)); };
    int deviceFrom = device(from);
    const int deviceTo = device(to);
    int deviceCount = device(to + count) - deviceTo;
    // Only a run that ends on the target's right edge takes this path. For example, ratio 1.5, r
    // 5, and seven columns from stencil column 93 with a 150-pixel source give deviceCount =
    // dst.width() − deviceTo, and deviceFrom = 150 − deviceCount.
    if (to + count == target.Width()) {
        deviceCount = dst.width() - deviceTo;
        const int sourceEnd = from + count == source.Width() ? src.width() : device(from + count);
        deviceFrom = sourceEnd - deviceCount;
    }
    // Only the rows both images have are copied.
    const int rows = std::min(src.height(), dst.height());
    for (int x = 0; x < deviceCount; ++x) {
        // A column outside either image is skipped, so a rounding mismatch cannot write or read
        // past an edge.
        if (deviceFrom + x < 0 || deviceFrom + x >= src.width() || deviceTo + x < 0 ||
            deviceTo + x >= dst.width())
            continue;
        for (int y = 0; y < rows; ++y)
            dst.scanLine(y)[deviceTo + x] = src.scanLine(y)[deviceFrom + x];
    }
}

/// A picture `width` wide whose mask is a rounded rectangle: the rounded ends of the bar, made
/// for `target`.
platform::PicturePtr EndStencil(const platform::Graphics& target, int height, int radius) {
    // The stencil is always 100 wide. StepPicture copies r + 2 columns from each of its ends.
    platform::PicturePtr stencil = kit::NewPictureOrNone(target, 100, height);
    // A failed picture leaves the stencil null, and Event_Paint then draws captions without any
    // step pictures.
    if (stencil)
        kit::RoundMask(*stencil, radius, 1);
    return stencil;
}

/// Cuts the point (right end) and the notch (left end) of a chevron into a picture's mask.
void CutChevron(platform::Picture& p, bool point, bool notch, int depth) {
    platform::Graphics& mask = p.Mask()->Graphics();
    const double w = p.Width();
    const double h = p.Height();
    // The last depth columns are first set to white. Then two DrawLineAFill calls in black run
    // from that strip's top-left and bottom-left corners to the middle of the right edge.
    if (point) {
        mask.ForeColor = platform::RGB(255, 255, 255);
        mask.FillRect(p.Width() - depth, 0, depth, p.Height());
        mask.ForeColor = platform::RGB(0, 0, 0);
        Pellivor::DrawLineAFill(mask, w - depth, 0, w, h / 2, 1, true);
        Pellivor::DrawLineAFill(mask, w - depth, h, w, h / 2, 1, true);
    }
    // The notch works like the point, in the first depth columns, with both lines meeting at x =
    // depth, half height.
    if (notch) {
        mask.ForeColor = platform::RGB(255, 255, 255);
        mask.FillRect(0, 0, depth, p.Height());
        mask.ForeColor = platform::RGB(0, 0, 0);
        Pellivor::DrawLineAFill(mask, 0, 0, depth, h / 2, 1, false);
        Pellivor::DrawLineAFill(mask, 0, h, depth, h / 2, 1, false);
    }
}

void SetFont(platform::Graphics& g, const std::string& font, float size, bool bold, bool italic,
             bool underline) {
    g.TextFont = font;
    g.TextSize = size;
    g.Bold = bold;
    g.Italic = italic;
    g.Underline = underline;
}

}  // namespace

UI_Breadcrumbs::UI_Breadcrumbs(QWidget* parent)
    : platform::Canvas(parent) {
}

void UI_Breadcrumbs::SetTabDefinition(std::string_view text) {
    Tabs = kit::SplitStepDefinition(text);
}

void UI_Breadcrumbs::SetValue(std::int64_t v) {
    const auto n = static_cast<std::int64_t>(Tabs.size());
    m_value = kit::ClampStep(v, n);
    // The repaint comes before Action is raised. Action is raised on every call, even when the
    // clamped value equals the old one.
    Refresh(false);
    // With no steps there is no caption to pass: the window gets an empty one.
    const std::string caption =
        m_value < n ? Tabs[static_cast<std::size_t>(m_value)] : std::string();
    Action.Raise(m_value, caption);
}

void UI_Breadcrumbs::Event_Open() {
    SetAcceptFocus(true);
    // The built-in ring is turned off because Event_Paint draws its own ring around the steps.
    UseFocusRing = false;
    WriteBuiltInStyle(MyStyle);
    platform::Canvas::Event_Open();
}

void UI_Breadcrumbs::DrawBackground(platform::Graphics& g) {
    kit::DrawControlBackground(g, kit::BackdropOf(*this, HasBackColor, BackColor));
}

platform::Color UI_Breadcrumbs::GetWindowColor() const {
    return kit::WindowColorOf(*this);
}

void UI_Breadcrumbs::DrawTexture(platform::Graphics& g, std::int32_t index) {
    kit::DrawTextureFill(g, UI_Module::GetTexture(index).get(), !kit::DrawsEnabled(*this));
}

// The y coordinate is not used. Before the first paint m_widths is empty, so every x gives −1.
std::int32_t UI_Breadcrumbs::TabFromXY(std::int32_t x, std::int32_t) const {
    return kit::StepAt(m_widths, MyStyle.ChevronDepth, x);
}

bool UI_Breadcrumbs::Event_MouseDown(int x, int y) {
    SetFocusByClick();
    const std::int32_t s = TabFromXY(x, y);
    // A click outside every step (−1) or on the selected step leaves the value alone, but the
    // focus is taken either way.
    if (s >= 0 && s != m_value)
        SetValue(s);
    return false;
}

bool UI_Breadcrumbs::Event_KeyDown(const std::string& key) {
    const auto n = static_cast<std::int64_t>(Tabs.size());
    // At the first step Left is not handled, and the same goes for Right at the last step. With no
    // steps, n − 1 is −1, so Right is never handled.
    if (key.size() == 1 && key[0] == platform::keycode::kLeft && m_value >= 1) {
        SetValue(m_value - 1);
        return true;
    }
    if (key.size() == 1 && key[0] == platform::keycode::kRight && m_value < n - 1) {
        SetValue(m_value + 1);
        return true;
    }
    return false;
}

platform::PicturePtr UI_Breadcrumbs::StepPicture(const platform::Graphics& target, std::int32_t i,
                                                 std::int32_t n, std::int32_t w, std::int32_t h,
                                                 const platform::Picture& outer,
                                                 const platform::Picture& inner) {
    const Style& s = MyStyle;
    const int d = s.ChevronDepth;
    const int r = s.CornerRadius;
    const int b = s.BorderWidth;
    const bool first = i == 0;
    // With a single step, i is both first and last: both ends are rounded and nothing is cut.
    const bool last = i == n - 1;
    platform::PicturePtr step = kit::NewPictureOrNone(target, w, h);
    if (!step)
        return nullptr;
    // The mask is requested before CopyMaskColumns and CutChevron write into it.
    step->Mask();
    // CopyMaskColumns takes non-const pictures, but it only reads from the source stencils.
    auto& outerStencil = const_cast<platform::Picture&>(outer);
    auto& innerStencil = const_cast<platform::Picture&>(inner);
    if (first && r != 0)
        CopyMaskColumns(outerStencil, 0, *step, 0, r + 2);
    if (last && r != 0)
        CopyMaskColumns(outerStencil, 100 - r - 2, *step, w - r - 2, r + 2);
    // Every step but the last gets a point, and every step but the first gets a notch.
    CutChevron(*step, !last, !first, d);
    step->Graphics().ForeColor = s.BorderColor;
    // The whole step takes the border colour. The face drawn b pixels inside it leaves a border b
    // wide showing around it.
    Pellivor::FillAll(step->Graphics());

    platform::PicturePtr face = kit::NewPictureOrNone(step->Graphics(), w - 2 * b, h - 2 * b);
    // When the face cannot be made, the step is returned as a plain border-coloured shape.
    if (!face)
        return step;
    face->Mask();
    CutChevron(*face, !last, !first, d);
    platform::Graphics& fg = face->Graphics();
    const double fw = face->Width();
    const double fh = face->Height();
    if (m_value == i) {
        kit::FillByKind(fg, s.SelFillKind, s.SelFillColor1, s.SelFillColor2,
                        [&](platform::Graphics& g) { DrawTexture(g, s.SelFillTexture); });
        if (s.InnerShade == 1) {
            if (platform::PicturePtr shade =
                    kit::InnerShadePicture(fg, face->Width(), face->Height()))
                fg.DrawPicture(*shade, 0, 0);
        }
    } else {
        kit::FillByKind(fg, s.FillKind, s.FillColor1, s.FillColor2,
                        [&](platform::Graphics& g) { DrawTexture(g, s.FillTexture); });
        // A faint white rim: lines about 18 % opaque along the step's edges and seams.
        platform::PicturePtr rim = platform::Picture::NewFor(fg, face->Width(), face->Height());
        platform::Graphics& mask = rim->Mask()->Graphics();
        mask.ForeColor = platform::RGB(255, 255, 255);
        Pellivor::FillAll(mask);
        mask.ForeColor = kRimGrey;
        // The end steps get a rounded rim with radius r − 1. Middle steps get only top and bottom
        // lines, because their sides are the chevron seams drawn below.
        if (first || last) {
            Pellivor::DrawRoundRectA(mask, 0, 0, fw, fh, r - 1, -1);
        } else {
            mask.DrawLine(0, 0, face->Width(), 0);
            mask.DrawLine(0, face->Height() - 1, face->Width() - 1, face->Height() - 1);
        }
        // The seam along this step's point is drawn only when the next step is the selected one.
        // For the first step it moves half a pixel to the left.
        if (i < n - 1 && m_value == i + 1) {
            const double shift = first ? 0.5 : 0;
            Pellivor::DrawLineA(mask, fw - d - shift, 0, fw - shift, fh / 2, 1, 1);
            Pellivor::DrawLineA(mask, fw - d - shift, fh, fw - shift, fh / 2, 1, 1);
        }
        // Every step after the first draws the rim along its notch.
        if (!first) {
            Pellivor::DrawLineA(mask, 0, 0, d, fh / 2, 1, 1);
            Pellivor::DrawLineA(mask, 0, fh, d, fh / 2, 1, 1);
        }
        fg.DrawPicture(*rim, 0, 0);
    }
    // The inner stencil gives the face the same rounding as the step, r + 2 columns at each end.
    if (first && r != 0)
        CopyMaskColumns(innerStencil, 0, *face, 0, r + 2);
    if (last && r != 0)
        CopyMaskColumns(innerStencil, 100 - r - 2, *face, face->Width() - r - 2, r + 2);
    step->Graphics().DrawPicture(*face, b, b);
    return step;
}

void UI_Breadcrumbs::Event_Paint(platform::Graphics& g) {
    const Style& s = MyStyle;
    const int w = Width();
    const int h = Height();
    const int d = s.ChevronDepth;
    const auto n = static_cast<std::int32_t>(Tabs.size());
    // The bar is at least 1 × 1, so a zero-sized control still gets a picture to draw.
    platform::PicturePtr bar = platform::Picture::NewFor(g, std::max(1, w), std::max(1, h));
    platform::Graphics& pg = bar->Graphics();
    DrawBackground(pg);
    // These widths are what later clicks are tested against.
    m_widths.clear();
    const platform::PicturePtr outer = EndStencil(pg, h, s.CornerRadius);
    const platform::PicturePtr inner = EndStencil(pg, h - 2 * s.BorderWidth, s.CornerRadius);

    SetFont(pg, s.TextFont, s.TextSize, s.TextBold != 0, false, false);
    // The baseline is measured with the regular caption font. For example, h 30, text height 16
    // and ascent 12 give (29 − 16) / 2 + 12 = 18.
    const int y0 = (h - 1 - pg.TextHeight()) / 2 + pg.TextAscent();
    // For example, a width of 300 with 3 steps and depth 12 gives 108 per step.
    const std::int32_t stepWidth = kit::EqualStepWidth(w, n, d);
    m_widths.assign(static_cast<std::size_t>(n), stepWidth);
    const std::vector<kit::StepPlacement> places = kit::PlaceSteps(m_widths, d);
    for (std::int32_t i = 0; i < n; ++i) {
        const kit::StepPlacement& at = places[static_cast<std::size_t>(i)];
        if (outer && inner) {
            if (platform::PicturePtr step = StepPicture(pg, i, n, stepWidth, h, *outer, *inner))
                pg.DrawPicture(*step, at.left, 0);
        }
        const std::string& caption = Tabs[static_cast<std::size_t>(i)];
        const bool selected = m_value == i;
        if (selected)
            SetFont(pg, s.TextSelFont, s.TextSelSize, s.TextSelBold != 0, s.TextSelItalic != 0,
                    s.TextSelUnderline != 0);
        else
            SetFont(pg, s.TextFont, s.TextSize, s.TextBold != 0, s.TextItalic != 0,
                    s.TextUnderline != 0);
        const int dy = selected ? s.TextSelShadowDY : s.TextShadowDY;
        // A caption wider than its step's face (a long translation) is cut with an ellipsis
        // between the step's notch and its point, rather than written over its neighbours.
        const int room = kit::StepCaptionRoom(stepWidth, d);
        const double full = pg.StringWidth(caption);
        // With stepWidth 108 and depth 12 the room is 84. A caption 100 wide is then cut to 84, so
        // spare is 24 and it starts 12 pixels into its step. A caption 60 wide gives spare 48 and
        // an offset of 24.
        const bool cut = full > room;
        const double shown = cut ? std::max(0, room) : full;
        const auto spare = static_cast<std::int32_t>(stepWidth - shown);
        const auto cx = static_cast<std::int32_t>(at.x + static_cast<float>(spare / 2));
        // A caption that needs cutting with no room left is skipped entirely, together with its
        // shadow.
        if (cut && room <= 0)
            continue;
        // The shadow is drawn before the caption so that the caption lands on top of it.
        if (s.HasTextShadow != 0) {
            pg.ForeColor = s.TextShadowColor;
            pg.DrawString(caption, cx, y0 + dy, cut ? room : 0, cut);
        }
        pg.ForeColor = selected ? s.TextSelColor : s.TextColor;
        pg.DrawString(caption, cx, y0, cut ? room : 0, cut);
    }
    // The arrow keys act on the bar: a keyboard user must see that it has the focus. The ring
    // goes round the steps, which may end a few pixels short of the control's width.
    if (window()->focusWidget() == this) {
        // With w 300, n 3 and depth 12 the last step starts at 191, so the ring is min(300, 191 +
        // 108) = 299 wide.
        const int barWidth = n > 0 ? std::min(w, places.back().left + stepWidth) : w;
        kit::DrawFocusRing(pg, 0, 0, barWidth, h, s.CornerRadius, kBarFocusRingWidth);
    }
    g.DrawPicture(*bar, 0, 0);
}

void UI_Breadcrumbs::Event_GotFocus() {
    // The repaint shows the focus ring that Event_Paint draws only while this control has the
    // focus.
    Refresh(false);
    platform::Canvas::Event_GotFocus();
}

void UI_Breadcrumbs::Event_LostFocus() {
    // The repaint removes the focus ring.
    Refresh(false);
    platform::Canvas::Event_LostFocus();
}
