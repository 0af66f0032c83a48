/*
 * Drawing helpers shared by the kit's controls. They cover pictures skipped when a side is empty,
 * a gradient focus ring cut out through a mask, fills by style kind, and the backdrop behind a
 * control with its enabled state. They also make grey copies for a disabled texture fill and
 * decode pictures from Base64 text. BackdropOf gathers from a control and its window what
 * DrawControlBackground needs, and DrawTextureFill greys its texture through GreyCopy and ToGray.
 * No function keeps state between calls.
 */
#include "kit/base/control_drawing.h"

#include "kit/base/pellivor.h"
#include "platform/pictures/graphics.h"
#include "platform/widgets/control.h"
#include "platform/widgets/window.h"

#include <QByteArray>
#include <QImage>

#include <string>

namespace kit {

platform::Color ToGray(platform::Color c) noexcept {
    // For example, (100, 150, 200) gives 29.89 + 88.05 + 22.8 = 140.74, so the level is 140.
    const double v = 0.2989 * c.r + 0.587 * c.g + 0.114 * c.b;
    const int level = static_cast<int>(v);
    return platform::RGB(level, level, level);
}

platform::PicturePtr NewPictureOrNone(const platform::Graphics& target, std::int32_t w,
                                      std::int32_t h) {
    if (w < 1 || h < 1)
        return nullptr;
    return platform::Picture::NewFor(target, w, h);
}

platform::PicturePtr NewPictureOrNone(double ratio, std::int32_t w, std::int32_t h) {
    if (w < 1 || h < 1)
        return nullptr;
    return platform::Picture::New(w, h, ratio);
}

void DrawFocusRing(platform::Graphics& g, int x, int y, int w, int h, double radius, int width) {
    platform::PicturePtr ring = NewPictureOrNone(g, w, h);
    // A ring of no width draws nothing, even though the picture has already been made.
    if (!ring || width < 1)
        return;
    platform::Graphics& mask = ring->Mask()->Graphics();
    // The whole rounded rectangle is first made opaque in the mask.
    Pellivor::FillRoundRectA(mask, 0, 0, w, h, radius, 1, true);
    // The inside is cut out of the mask (white is transparent), leaving the band.
    if (w > 2 * width && h > 2 * width) {
        mask.ForeColor = platform::RGB(255, 255, 255);
        Pellivor::FillRoundRectA(mask, width, width, w - 2 * width, h - 2 * width,
                                 radius - width + 1, 1, false);
    }
    // The gradient covers the whole picture; the mask leaves only the band visible when it is
    // drawn.
    Pellivor::gradient(ring->Graphics(), 0, 0, w, h, kFocusColor1, kFocusColor2, true);
    g.DrawPicture(*ring, x, y);
}

void FillByKind(platform::Graphics& g, std::int32_t kind, platform::Color c1, platform::Color c2,
                const std::function<void(platform::Graphics&)>& texture) {
    switch (kind) {
        case 1:
            g.ForeColor = c1;
            g.FillRect(0, 0, g.Width(), g.Height());
            break;
        case 2:
        case 3:
            // kind == 2 selects the vertical gradient, so kind 3 gets the horizontal one.
            Pellivor::gradient(g, 0, 0, g.Width(), g.Height(), c1, c2, kind == 2);
            break;
        case 4:
            texture(g);
            break;
        default:
            break;
    }
}

platform::Color WindowColorOf(const platform::Control& control) {
    const platform::Window* window = control.TrueWindow();
    if (window && window->HasBackColor())
        return window->BackColor();
    return kWindowGrey;
}

Backdrop BackdropOf(const platform::Control& control, bool hasBackcolor,
                    platform::Color backcolor) {
    Backdrop backdrop;
    backdrop.hasBackcolor = hasBackcolor;
    backdrop.backcolor = backcolor;
    backdrop.windowColor = WindowColorOf(control);
    // The pointer does not own the picture; it is read again from the window on each call.
    if (const platform::Window* window = control.TrueWindow())
        backdrop.picture = window->Backdrop().get();
    backdrop.left = control.Left();
    backdrop.top = control.Top();
    backdrop.width = control.Width();
    backdrop.height = control.Height();
    return backdrop;
}

bool DrawsEnabled(const platform::Control& control) {
    if (!control.Enabled())
        return false;
    const platform::Control* parent = control.Parent();
    // A control with no parent control counts as enabled whenever it is itself enabled.
    return !parent || parent->Enabled();
}

void DrawControlBackground(platform::Graphics& g, const Backdrop& backdrop) {
    if (backdrop.hasBackcolor) {
        g.ForeColor = backdrop.backcolor;
        g.FillRect(0, 0, g.Width(), g.Height());
        return;
    }
    g.ForeColor = backdrop.windowColor;
    g.FillRect(0, 0, g.Width(), g.Height());
    const platform::Picture* picture = backdrop.picture;
    if (picture && backdrop.left < picture->Width() && backdrop.top < picture->Height()) {
        // The source is the control's own rectangle within the backdrop, drawn at the same size,
        // so the slice lines up with the window behind it.
        g.DrawPicture(*picture, 0, 0, backdrop.width, backdrop.height, backdrop.left, backdrop.top,
                      backdrop.width, backdrop.height);
    }
}

platform::PicturePtr GreyCopy(const platform::Picture& picture) {
    auto grey = platform::Picture::New(picture.DeviceWidth(), picture.DeviceHeight());
    // The copy keeps the same device size and ratio, so it covers the same logical area as the
    // texture.
    grey->SetRatio(picture.Ratio(), picture.Width(), picture.Height());
    const QImage& source = picture.Image();
    QImage& target = grey->Image();
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            // pixel() gives the colour as stored, so a transparent pixel greys whatever
            // colour it holds.
            const QRgb rgb = source.pixel(x, y);
            const platform::Color c = ToGray(platform::RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)));
            // qRgb makes each pixel fully opaque.
            target.setPixel(x, y, qRgb(c.r, c.g, c.b));
        }
    }
    return grey;
}

void DrawTextureFill(platform::Graphics& g, const platform::Picture* texture, bool greyed) {
    if (!texture)
        return;
    platform::PicturePtr grey;
    if (greyed) {
        grey = GreyCopy(*texture);
        // The local grey keeps the copy alive while texture points into it, until the function
        // returns.
        texture = grey.get();
    }
    const int tw = texture->Width();
    const int th = texture->Height();
    if (tw >= g.Width() && th >= g.Height()) {
        g.DrawPicture(*texture, 0, 0);
        return;
    }
    // Both loops continue while the offset is at most the size: for g 100 wide and a texture 40
    // wide, columns start at 0, 40 and 80.
    for (int y = 0; y <= g.Height(); y += th) {
        for (int x = 0; x <= g.Width(); x += tw)
            g.DrawPicture(*texture, x, y);
    }
}

platform::PicturePtr StringToPicture(std::string_view base64) {
    std::string clean;
    clean.reserve(base64.size());
    for (char ch : base64) {
        // Line breaks are removed first, since the decoding below stops on any character outside
        // Base64.
        if (ch != '\r' && ch != '\n')
            clean.push_back(ch);
    }
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray(clean.data(), static_cast<qsizetype>(clean.size())),
        QByteArray::AbortOnBase64DecodingErrors);
    // Text that fails to decode gives no picture rather than partly decoded bytes.
    if (!decoded)
        return nullptr;
    const QByteArray& bytes = decoded.decoded;
    return platform::Picture::FromData(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace kit
