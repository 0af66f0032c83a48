/*
 * Runs a scroll bar whose range is m_minimum to m_maximum while the knob's place along the axis is
 * kept in pixels as RealValue; Shape gathers size, arrows, style and range so the kit's geometry
 * functions convert between the two through the knob's travel, mSize. Keys, arrow and track
 * clicks, knob drags and the wheel all move RealValue and raise ValueChanged. Painting composes a
 * cached Background and a cached knob picture, which changes of size, range, focus or screen ratio
 * clear so the next paint rebuilds them.
 */
#include "kit/text/sarvelin.h"

#include "kit/base/control_drawing.h"
#include "kit/base/pellivor.h"
#include "kit/base/ui_module.h"
#include "kit/text/kit_paint.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/pictures/graphics.h"
#include "platform/ui/keys.h"
#include "platform/widgets/window.h"

#include <algorithm>
#include <utility>

namespace {

using kit::Hex;
using kit::kBorderColor;

}  // namespace

Sarvelin::Sarvelin(QWidget* parent)
    : platform::Canvas(parent) {
}

kit::ScrollShape Sarvelin::Shape() const noexcept {
    kit::ScrollShape s;
    s.width = Width();
    s.height = Height();
    s.arrows = m_arrows;
    s.groupArrows = GroupArrows;
    s.arrowSize = MyStyle.ArrowSize;
    s.knobInset = MyStyle.KnobInset;
    s.minimum = m_minimum;
    s.maximum = m_maximum;
    return s;
}

bool Sarvelin::isVertical() const noexcept {
    return kit::IsVertical(Shape());
}

std::int32_t Sarvelin::minRealValue() const noexcept {
    return kit::MinRealValue(Shape());
}

// Cached until a caller clears m_knob (range, focus, a background rebuild, a new screen ratio);
// built for `target` when given so it matches that screen, and none when KnobFor gives no size.
platform::PicturePtr Sarvelin::Knob(const platform::Graphics* target) {
    if (m_knob)
        return m_knob;
    if (const auto size = kit::KnobFor(Shape()))
        m_knob = target ? platform::Picture::NewFor(*target, size->width, size->height)
                        : platform::Picture::New(size->width, size->height);
    return m_knob;
}

// The knob's travel in pixels, computed from its actual picture when there is one; KeepKnobInTrack
// clamps it at 0 before use.
std::int32_t Sarvelin::mSize() {
    const platform::PicturePtr knob = Knob();
    std::optional<kit::KnobSize> size;
    if (knob)
        size = kit::KnobSize{knob->Width(), knob->Height()};
    return kit::Travel(Shape(), size);
}

std::int32_t Sarvelin::Value() {
    return kit::ValueAt(Shape(), mSize(), RealValue);
}

void Sarvelin::SetValue(std::int64_t v) {
    // The pixel position comes from the requested value; m_lastValue keeps that value so a resize
    // can place the knob again for it.
    RealValue = kit::RealValueFor(Shape(), mSize(), v);
    m_lastValue = v;
    Refresh(false);
    ValueChanged.Raise();
}

void Sarvelin::SetMinimum(std::int32_t v) {
    m_minimum = v;
    // The knob is dropped before the clamp, because its length depends on the range and mSize must
    // see the new one.
    m_knob = nullptr;
    KeepKnobInTrack();
    TakeFocusWhenScrolling();
    Refresh(false);
}

void Sarvelin::SetMaximum(std::int32_t v) {
    m_maximum = v;
    m_knob = nullptr;
    KeepKnobInTrack();
    TakeFocusWhenScrolling();
    Refresh(false);
}

void Sarvelin::TakeFocusWhenScrolling() {
    // A bar with nothing to scroll draws no knob, so it could not show that it has the focus,
    // and no key would do anything there: Tab and clicks pass it by.
    const bool scrolls = static_cast<std::int64_t>(m_maximum) > m_minimum;
    // Refusing focus alone would leave a bar that already has it holding the focus, so it is
    // passed on to the next control.
    SetAcceptFocus(scrolls);
    if (!scrolls && hasFocus())
        focusNextChild();
}

void Sarvelin::KeepKnobInTrack() {
    // A smaller range makes a longer knob and a shorter travel: a knob left at the end of the
    // old travel would reach past the track.
    const double start = minRealValue();
    // For example, with start 15 and a travel of 100, a RealValue of 130 becomes 115; a negative
    // travel counts as 0, pinning the knob to start.
    RealValue = std::clamp(RealValue, start, start + std::max(0, mSize()));
}

void Sarvelin::SetArrows(bool arrows) {
    m_arrows = arrows;
    NormalArrow = nullptr;
    RotatedArrow = nullptr;
    FullRefresh = true;
    Refresh(false);
}

void Sarvelin::Event_Open() {
    PageStep = 5;
    LineStep = 1;
    TakeFocusWhenScrolling();
    EraseBackground = false;
    UseFocusRing = false;
    MyStyle.CornerRadius = 232;
    MyStyle.KnobRadius = 232;
    MyStyle.Gloss = 1;
    AutoUpdate();
    MyStyle.BorderWidth = 1;
    MyStyle.BorderColor = kBorderColor;
    MyStyle.TrackFillColor1 = Hex(0x292A2E);
    MyStyle.KnobBorderColor = kBorderColor;
    MyStyle.KnobFillColor1 = Hex(0x333437);
    MyStyle.KnobFillColor2 = Hex(0x383A3F);
    MyStyle.KnobFocusBorderColor = Hex(0x082A45);
    MyStyle.KnobFocusFillColor1 = Hex(0x2386E0);
    MyStyle.KnobFocusFillColor2 = Hex(0x82C6F2);
    // A horizontal bar's gradients run across it top to bottom: the pairs swap once, here.
    if (!isVertical()) {
        std::swap(MyStyle.KnobFillColor1, MyStyle.KnobFillColor2);
        std::swap(MyStyle.KnobFocusFillColor1, MyStyle.KnobFocusFillColor2);
    }
    // The arrow size is set before SetArrows and RealValue, so the knob starts at the smallest
    // position computed with the arrows in place.
    MyStyle.ArrowSize = 15;
    SetArrows(true);
    RealValue = minRealValue();
    platform::Canvas::Event_Open();
}

bool Sarvelin::Event_KeyDown(const std::string& key) {
    namespace Code = platform::keycode;
    // Tab and shortcuts go on, so that the bar is no trap for the keyboard focus.
    if (key.empty() || key[0] == Code::kTab || platform::Keyboard::ControlKey() ||
        platform::Keyboard::OSKey())
        return false;
    const std::int64_t v = Value();
    switch (key[0]) {
        case Code::kLeft:
        case Code::kUp:
            SetValue(std::max<std::int64_t>(v - LineStep, m_minimum));
            break;
        case Code::kRight:
        case Code::kDown:
            SetValue(std::min<std::int64_t>(v + LineStep, m_maximum));
            break;
        case Code::kHome:
            SetValue(m_minimum);
            break;
        case Code::kPageUp:
            // Each step is clamped to the range before SetValue: at value 3 with a PageStep of 5
            // and a minimum of 0, Page Up gives 0.
            SetValue(std::max<std::int64_t>(v - PageStep, m_minimum));
            break;
        case Code::kPageDown:
            SetValue(std::min<std::int64_t>(v + PageStep, m_maximum));
            break;
        case Code::kEnd:
            SetValue(m_maximum);
            break;
        default:
            break;
    }
    return true;
}

// `p` is a pixel position along the axis, and the arrow zones are tested first: with a length of
// 200 and arrows 15 long, 185 and up steps up, with GroupArrows 170 to 184 steps down, without it
// 0 to 15 steps down. A point on the knob starts a drag only on a press, so the repeat while held
// never grabs it; other points page toward themselves.
void Sarvelin::Step(std::int32_t p, bool press) {
    const kit::ScrollShape s = Shape();
    const std::int32_t length = kit::AxisLength(s);
    const std::int32_t as = MyStyle.ArrowSize;
    const platform::PicturePtr knob = Knob();
    const double kl = knob ? (isVertical() ? knob->Height() : knob->Width()) : 0;
    const std::int64_t v = Value();
    if (m_arrows && p >= length - as) {
        SetValue(v + LineStep);
    } else if (m_arrows && GroupArrows && p >= length - 2 * as) {
        SetValue(v - LineStep);
    } else if (m_arrows && !GroupArrows && p <= as) {
        SetValue(v - LineStep);
    } else if (RealValue <= p && p < RealValue + kl) {
        if (press) {
            Down = p;
            Drag = true;
        }
    } else if (p < RealValue) {
        SetValue(std::max<std::int64_t>(v - PageStep, m_minimum));
    } else if (p > RealValue + kl) {
        SetValue(std::min<std::int64_t>(v + PageStep, m_maximum));
    }
}

bool Sarvelin::Event_MouseDown(int x, int y) {
    SetFocusByClick();
    // Drag is reset on every press, so only a press on the knob, through Step, starts a drag.
    Drag = false;
    LastClickTicks = platform::Ticks();
    FirstDrag = true;
    if (!Knob())
        return false;
    Step(Along(x, y), true);
    return true;
}

void Sarvelin::Event_MouseDrag(int x, int y) {
    const std::int32_t p = Along(x, y);
    if (p == Down)
        return;
    const std::int32_t before = Value();
    if (Drag) {
        const std::int32_t d = p - Down;
        Down = p;
        if (p >= 0 && p < kit::AxisLength(Shape())) {
            const double start = minRealValue();
            // The knob moves by the pointer's step d, clamped to the travel: from RealValue 100
            // with start 15 and travel 100, a step of +20 stops at 115.
            RealValue = std::max(start, std::min(start + mSize(), RealValue + d));
            Refresh(false);
            const std::int32_t now = Value();
            // With LiveScroll each drag step that changes the value raises ValueChanged; without
            // it Event_MouseUp raises it once on release.
            if (LiveScroll && now != before)
                ValueChanged.Raise();
            m_lastValue = now;
        }
        return;
    }
    const std::int64_t now = platform::Ticks();
    // Held off the knob, the first repeat waits over 25 ticks after the press and later ones over
    // 2 ticks each.
    if (now - LastClickTicks > (FirstDrag ? 25 : 2)) {
        FirstDrag = false;
        LastClickTicks = now;
        Step(p, false);
    }
}

void Sarvelin::Event_MouseUp(int, int) {
    // Raised on every release without LiveScroll, also after a click whose step already raised it
    // through SetValue.
    if (!LiveScroll)
        ValueChanged.Raise();
}

bool Sarvelin::Event_MouseWheel(int, int, int deltaX, int deltaY) {
    // A horizontal bar takes the horizontal delta, falling back to the vertical one so a plain
    // wheel still scrolls it. Only the sign counts: each event moves by one PageStep.
    const int delta = isVertical() ? deltaY : (deltaX != 0 ? deltaX : deltaY);
    if (delta == 0)
        return false;
    SetValue(static_cast<std::int64_t>(Value()) + (delta > 0 ? 1 : -1) * PageStep);
    Refresh(false);
    return true;
}

void Sarvelin::Event_GotFocus() {
    m_knob = nullptr;
    Refresh(false);
    platform::Canvas::Event_GotFocus();
}

void Sarvelin::Event_LostFocus() {
    m_knob = nullptr;
    Refresh(false);
    platform::Canvas::Event_LostFocus();
}

void Sarvelin::Event_MouseEnter() {
    if (cursor().shape() != Qt::ArrowCursor)
        setCursor(Qt::ArrowCursor);
}

platform::Color Sarvelin::GetWindowColor() const {
    return kit::WindowColorOf(*this);
}

void Sarvelin::DrawBackground(platform::Graphics& g) {
    kit::DrawControlBackground(g, kit::BackdropOf(*this, false, Backcolor));
}

void Sarvelin::DrawTexture(platform::Graphics& g, std::int32_t index) {
    kit::DrawTextureFill(g, UI_Module::GetTexture(index).get(), false);
}

platform::Color Sarvelin::TransparentColor(std::int32_t percent) {
    // Maps a percentage to a grey: 40 gives 40 * 255 / 100 = 102 in integer arithmetic, 0 black,
    // 100 white.
    const int v = percent * 255 / 100;
    return platform::RGB(v, v, v);
}

void Sarvelin::DrawKnob(platform::Picture& knob, bool focused) {
    const Style& s = MyStyle;
    const int w = knob.Width();
    const int h = knob.Height();
    const int b = s.BorderWidth;
    const int r = s.KnobRadius;
    platform::Graphics& mask = knob.Mask()->Graphics();
    // An opaque knob gets its rounded shape straight into the mask; with a transparency, the mask
    // is first filled white and the rounded shape then filled in the grey TransparentColor gives
    // for the percentage.
    if (s.KnobTransparency == 0) {
        Pellivor::FillRoundRectA(mask, 0, 0, w, h, r, 1.5, true);
    } else {
        mask.ForeColor = platform::RGB(255, 255, 255);
        Pellivor::FillAll(mask);
        mask.ForeColor = TransparentColor(s.KnobTransparency);
        Pellivor::FillRoundRectA(mask, 0, 0, w, h, r, 1.5, false);
    }
    if (w - 2 * b < 1 || h - 2 * b < 1)
        return;
    // The whole image takes the border colour and the inner picture, b smaller on each side, goes
    // over it at (b, b), leaving a border b wide.
    knob.Graphics().ForeColor = focused ? s.KnobFocusBorderColor : s.KnobBorderColor;
    Pellivor::FillAll(knob.Graphics());
    platform::PicturePtr inner = platform::Picture::NewFor(knob.Graphics(), w - 2 * b, h - 2 * b);
    const int iw = inner->Width();
    const int ih = inner->Height();
    const platform::Color c1 = focused ? s.KnobFocusFillColor1 : s.KnobFillColor1;
    const platform::Color c2 = focused ? s.KnobFocusFillColor2 : s.KnobFillColor2;
    platform::Graphics& ig = inner->Graphics();
    if (s.KnobFillKind == 1) {
        ig.ForeColor = c1;
        Pellivor::FillAll(ig);
    } else {
        // Kind 2 runs the gradient along the bar's axis; kinds other than 1 and 2 run it across.
        const bool along = s.KnobFillKind == 2;
        Pellivor::gradient(ig, 0, 0, iw, ih, c1, c2, along ? isVertical() : !isVertical());
    }
    if (s.KnobTexture > 0) {
        if (platform::PicturePtr grip = UI_Module::GetTexture(s.KnobTexture)) {
            if (isVertical()) {
                if (grip->Height() + 2 < ih)
                    ig.DrawPicture(*grip, (iw - grip->Width()) / 2, (ih - grip->Height()) / 2);
            } else {
                if (!RotatedKnobTexture)
                    RotatedKnobTexture = UI_Module::Rotate(grip, -90, platform::RGB(0, 0, 0), 0);
                const platform::Picture& turned = *RotatedKnobTexture;
                if (turned.Width() + 2 < iw)
                    ig.DrawPicture(turned, (iw - turned.Width()) / 2, (ih - turned.Height()) / 2);
            }
        }
    }
    if (s.Gloss > 0) {
        // The rim's mask is white except for a one-pixel band along the edge, between the two
        // rounded fills, which is DDDDDD.
        platform::PicturePtr rim = platform::Picture::NewFor(ig, iw, ih);
        platform::Graphics& rimMask = rim->Mask()->Graphics();
        rimMask.ForeColor = platform::RGB(255, 255, 255);
        Pellivor::FillAll(rimMask);
        rimMask.ForeColor = Hex(0xDDDDDD);
        Pellivor::FillRoundRectA(rimMask, 0, 0, iw, ih, r, 1.0, false);
        rimMask.ForeColor = platform::RGB(255, 255, 255);
        Pellivor::FillRoundRectA(rimMask, 1, 1, iw - 2, ih - 2, r, 1.5, false);
        ig.DrawPicture(*rim, 0, 0);
    }
    kit::RoundMask(*inner, r, 1.0);
    knob.Graphics().DrawPicture(*inner, b, b);
}

// Draws the arrow capsules into `area`, filled with the border colour first. A capsule is `thick`
// across and two arrow sizes plus the bar's thickness plus 2 along: arrows 15 and a bar 14 thick
// give 46.
void Sarvelin::DrawButtons(platform::Picture& area, bool) {
    if (!m_arrows)
        return;
    const Style& s = MyStyle;
    const bool vertical = isVertical();
    const int a = s.ArrowSize;
    const int b = s.BorderWidth;
    area.Graphics().ForeColor = s.BorderColor;
    Pellivor::FillAll(area.Graphics());
    const int areaThick = vertical ? area.Width() : area.Height();
    const int areaLength = vertical ? area.Height() : area.Width();
    const int barThick = vertical ? Width() : Height();
    const int thick = std::max(1, areaThick - 2 * b - 2 * s.KnobInset);
    const int length = 2 * a + barThick + 2;
    platform::PicturePtr capsule = vertical
                                       ? platform::Picture::NewFor(area.Graphics(), thick, length)
                                       : platform::Picture::NewFor(area.Graphics(), length, thick);
    platform::Graphics& cg = capsule->Graphics();
    if (s.ArrowFillKind == 1) {
        cg.ForeColor = s.ArrowFillColor1;
        Pellivor::FillAll(cg);
    } else if (s.ArrowFillKind == 2) {
        // Kind 2 mirrors the gradient about the middle, colour 1 at both ends and colour 2 at the
        // centre; with a length of 46 each half is 23.
        const int half = static_cast<int>(platform::Round(length / 2.0));
        if (vertical) {
            Pellivor::gradient(cg, 0, 0, thick, half, s.ArrowFillColor1, s.ArrowFillColor2, true);
            Pellivor::gradient(cg, 0, half, thick, half, s.ArrowFillColor2, s.ArrowFillColor1,
                               true);
        } else {
            Pellivor::gradient(cg, 0, 0, half, thick, s.ArrowFillColor1, s.ArrowFillColor2, false);
            Pellivor::gradient(cg, half, 0, half, thick, s.ArrowFillColor2, s.ArrowFillColor1,
                               false);
        }
    } else if (s.ArrowFillKind == 3) {
        Pellivor::gradient(cg, 0, 0, capsule->Width(), capsule->Height(), s.ArrowFillColor1,
                           s.ArrowFillColor2, !vertical);
    }
    // The glyphs are looked up and turned once, then kept until SetArrows clears them. A vertical
    // bar uses the texture as it is and, without a second texture, turns it by two quarter turns;
    // a horizontal bar turns both by -90.
    if (!NormalArrow) {
        const platform::Color black{0, 0, 0};
        if (vertical) {
            NormalArrow = UI_Module::GetTexture(s.ArrowTexture);
            RotatedArrow =
                s.ArrowTexture2 != 0
                    ? UI_Module::GetTexture(s.ArrowTexture2)
                    : UI_Module::Rotate(UI_Module::Rotate(NormalArrow, 90, black, 0), 90, black, 0);
        } else {
            NormalArrow = UI_Module::Rotate(UI_Module::GetTexture(s.ArrowTexture), -90, black, 0);
            if (s.ArrowTexture2 != 0) {
                RotatedArrow =
                    UI_Module::Rotate(UI_Module::GetTexture(s.ArrowTexture2), -90, black, 0);
            } else if (NormalArrow) {
                // The half turn carries no mask: the glyph's mask is turned on its own.
                RotatedArrow = UI_Module::Rotate(NormalArrow, 180, black, 0);
                // Only a glyph with a mask has one turned; the turned mask's image replaces the
                // rotated glyph's mask as 8-bit grey.
                if (RotatedArrow && NormalArrow->HasMask()) {
                    const platform::PicturePtr turned = UI_Module::Rotate(
                        platform::PicturePtr(NormalArrow, NormalArrow->Mask()), 180, black, 0);
                    if (turned)
                        RotatedArrow->Mask()->Image() =
                            turned->Image().convertToFormat(QImage::Format_Grayscale8);
                }
            }
        }
    }
    auto place = [&](const platform::PicturePtr& glyph, int along) {
        if (!glyph)
            return;
        const int across = (thick - (vertical ? glyph->Width() : glyph->Height())) / 2;
        if (vertical)
            cg.DrawPicture(*glyph, across, along);
        else
            cg.DrawPicture(*glyph, along, across);
    };
    auto size = [&](const platform::PicturePtr& glyph) {
        return glyph ? (vertical ? glyph->Height() : glyph->Width()) : 0;
    };
    const int normalSize = size(NormalArrow);
    // Grouped, the normal glyph is centred in the second-to-last arrow slot (length 46, arrows 15,
    // a glyph 9 long: 46 - 30 + 3 = 19), else in the first; the other is centred in the last, at
    // 46 - 9 - 3 = 34.
    place(NormalArrow, GroupArrows ? length - 2 * a + (a - normalSize) / 2 : (a - normalSize) / 2);
    const int rotatedSize = size(RotatedArrow);
    place(RotatedArrow, length - rotatedSize - (a - rotatedSize) / 2);
    kit::RoundMask(*capsule, s.CornerRadius, 1.0);
    const int across = (barThick - thick) / 2;
    platform::Graphics& ag = area.Graphics();
    // Without GroupArrows the same capsule is also drawn at the start of the area; it is always
    // drawn at the end, b pixels in.
    if (!GroupArrows) {
        if (vertical)
            ag.DrawPicture(*capsule, across, b);
        else
            ag.DrawPicture(*capsule, b, across);
    }
    if (vertical)
        ag.DrawPicture(*capsule, across, areaLength - length - b);
    else
        ag.DrawPicture(*capsule, areaLength - length - b, across);
}

// Fills the track by TrackFillKind: 0 and 1 solid colour 1, 2 a gradient along the axis and 3
// across, 4 texture TrackFillTexture, 99 bands that follow the knob; any other kind leaves the
// track as created.
void Sarvelin::FillTrack(platform::Picture& track) {
    const Style& s = MyStyle;
    platform::Graphics& tg = track.Graphics();
    const bool vertical = isVertical();
    switch (s.TrackFillKind) {
        case 0:
        case 1:
            tg.ForeColor = s.TrackFillColor1;
            Pellivor::FillAll(tg);
            break;
        case 2:
        case 3:
            Pellivor::gradient(tg, 0, 0, track.Width(), track.Height(), s.TrackFillColor1,
                               s.TrackFillColor2, s.TrackFillKind == 2 ? vertical : !vertical);
            break;
        case 4:
            DrawTexture(tg, s.TrackFillTexture);
            break;
        case 99: {
            // Colour 1 at the track's start, colour 2 under the knob, back toward colour 1 after
            // it. Bands without pixels are left out.
            tg.ForeColor = s.TrackFillColor2;
            Pellivor::FillAll(tg);
            const double m = minRealValue();
            const int bw = s.BorderWidth;
            const int thick = vertical ? track.Width() : track.Height();
            const int length = vertical ? track.Height() : track.Width();
            auto band = [&](int from, int extent, platform::Color c1, platform::Color c2) {
                if (extent < 1)
                    return;
                if (vertical)
                    Pellivor::gradient(tg, 0, from, thick, extent, c1, c2, true);
                else
                    Pellivor::gradient(tg, from, 0, extent, thick, c1, c2, false);
            };
            // Positions count from the track's start, minRealValue in. With m 17, RealValue 57, a
            // knob 30 long, border 1 and a track 160 long, the first band covers 0 to 40 and the
            // second starts at 68 and is 93 long.
            band(0, static_cast<int>(RealValue - m), s.TrackFillColor1, s.TrackFillColor2);
            if (const platform::PicturePtr knob = Knob()) {
                const double kl = vertical ? knob->Height() : knob->Width();
                band(static_cast<int>(RealValue + kl - m - 2 * bw),
                     static_cast<int>(length - RealValue - kl + m + 2 * bw + 1), s.TrackFillColor2,
                     s.TrackFillColor1);
            }
            break;
        }
        default:
            break;
    }
}

// Builds Background for `target` and reports whether anything can be drawn; every rebuild also
// drops the cached knob.
bool Sarvelin::RebuildBackground(const platform::Graphics& target) {
    const Style& s = MyStyle;
    const int w = Width();
    const int h = Height();
    const int bw = s.BorderWidth;
    const int as = s.ArrowSize;
    const bool vertical = isVertical();
    m_knob = nullptr;
    // Only a change of the area w * h places the knob again, from m_lastValue, the last value set
    // or dragged to.
    if (w * h != LastSize) {
        LastSize = w * h;
        RealValue = kit::RealValueFor(Shape(), mSize(), m_lastValue);
    }
    const bool tooSmall =
        m_arrows ? (vertical ? h : w) - 4 * bw - 2 * as < 1 : w - 4 * bw < 1 || h - 4 * bw < 1;
    if (tooSmall) {
        // Nothing is drawn at this size, and no older look is composed later.
        Background = nullptr;
        return false;
    }
    Background = platform::Picture::NewFor(target, w, h);
    if (bw != 0) {
        Background->Graphics().ForeColor = s.BorderColor;
        Background->Graphics().FillRect(0, 0, w, h);
    }
    if (m_arrows) {
        platform::Graphics& bg = Background->Graphics();
        // The arrow area leaves four borders and two arrow sizes of the axis out; it goes at the
        // far end, and also at the start without GroupArrows.
        platform::PicturePtr area = vertical ? kit::NewPictureOrNone(bg, w, h - 4 * bw - 2 * as)
                                             : kit::NewPictureOrNone(bg, w - 4 * bw - 2 * as, h);
        if (area) {
            DrawButtons(*area, false);
            if (vertical)
                Background->Graphics().DrawPicture(*area, 0, h - area->Height());
            else
                Background->Graphics().DrawPicture(*area, w - area->Width(), 0);
            if (!GroupArrows)
                Background->Graphics().DrawPicture(*area, 0, 0);
        }
    }
    const int ends = m_arrows ? 4 * bw + 2 * as : 4 * bw;
    platform::Graphics& bg = Background->Graphics();
    // The track is inset by one border across and by 2 * bw + minRealValue along, the same start
    // FillTrack's bands count from.
    platform::PicturePtr track = vertical ? kit::NewPictureOrNone(bg, w - 2 * bw, h - ends)
                                          : kit::NewPictureOrNone(bg, w - ends, h - 2 * bw);
    if (track) {
        FillTrack(*track);
        kit::RoundMask(*track, s.KnobRadius, 1);
        if (vertical)
            Background->Graphics().DrawPicture(*track, bw, 2 * bw + minRealValue());
        else
            Background->Graphics().DrawPicture(*track, 2 * bw + minRealValue(), bw);
    }
    kit::RoundMask(*Background, s.CornerRadius, 1);
    FullRefresh = false;
    return true;
}

void Sarvelin::Event_Paint(platform::Graphics& g) {
    if (Freeze)
        return;
    // Kind 99's bands follow the knob, so that background is rebuilt on every paint.
    if (MyStyle.TrackFillKind == 99)
        FullRefresh = true;
    // A look composed for a screen of another ratio (or outside a paint) is composed anew.
    const double ratio = g.Ratio();
    if (!Background || Width() * Height() != LastSize || FullRefresh ||
        Background->Ratio() != ratio) {
        if (!RebuildBackground(g))
            return;
    }
    if (m_knob && m_knob->Ratio() != ratio)
        m_knob = nullptr;
    const platform::PicturePtr knob = Knob(&g);
    if (knob) {
        const platform::Window* window = TrueWindow();
        // The knob is redrawn on every paint, in the focus look only while the window's focus is
        // this bar.
        DrawKnob(*knob, window && window->Focus() == this);
    }
    platform::PicturePtr buffer =
        platform::Picture::NewFor(g, std::max(1, Width()), std::max(1, Height()));
    platform::Graphics& bg = buffer->Graphics();
    // The window backdrop goes first, so the rounded corners of Background show it.
    DrawBackground(bg);
    bg.DrawPicture(*Background, 0, 0);
    if (knob) {
        // RealValue is cut to whole pixels; the knob is centred across the bar.
        const auto at = static_cast<std::int32_t>(RealValue);
        if (isVertical())
            bg.DrawPicture(*knob, (Width() - knob->Width()) / 2, at);
        else
            bg.DrawPicture(*knob, at, (Height() - knob->Height()) / 2);
    }
    g.DrawPicture(*buffer, 0, 0);
}
