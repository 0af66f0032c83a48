/*
 * Runs the Border method as two steps through the method runner: the skin lines are shifted first,
 * then the bitmap is composed. The bitmap step draws `BMP_picture` onto a larger canvas filled
 * with the border colour, restyles the browser areas at their shifted places, and only then leaves
 * the canvas in `BMP_picture`.
 */
#include "engine/picture/border.h"

#include "engine/picture/browser_graphics.h"
#include "engine/picture/method_report.h"
#include "engine/picture/pictures.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "platform/base/checked.h"
#include "platform/base/exceptions.h"
#include "platform/job/thread.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"

#include <algorithm>

namespace border {

void ComposeCanvas(platform::Picture& canvas, const platform::Picture& source, const Shifts& shifts,
                   std::int32_t inWidth, std::int32_t inHeight, platform::Color borderColor) {
    platform::Graphics& g = canvas.Graphics();
    g.ForeColor = borderColor;
    g.FillRect(0, 0, canvas.Width(), canvas.Height());

    // The copy is inWidth by inHeight, so drawing the source at its origin keeps the skin
    // rectangle without the sprite rows below it.
    const platform::PicturePtr skin = platform::Picture::New(inWidth, inHeight);
    skin->Graphics().DrawPicture(source, 0, 0);

    // The whole bitmap goes down with the sprite area, but its own skin rectangle must not
    // show there: that part reads as border colour, as if the input had been painted over,
    // which it never is.
    const int spriteY = 2 * shifts.sy;
    g.DrawPicture(source, shifts.sx, spriteY);
    g.FillRect(shifts.sx, spriteY, std::min(inWidth, source.Width()),
               std::min(inHeight, source.Height()));
    // Example: with sy 50 and inHeight 300, the skin covers rows 50 to 349, and source row 300
    // (the first sprite row) lands at row 400, as ShiftYLine moves sprite positions by 2 sy.
    g.DrawPicture(*skin, shifts.sx, shifts.sy);
}

}  // namespace border

namespace Variables {

namespace {

// The bitmap half; a canvas that cannot be had is reported here.
void ComposeBorderBitmap(const border::Shifts& shifts, methodlines::RunningLine& cursor) {
    const platform::PicturePtr source = BMP_picture;
    if (!source)
        throw platform::NilObjectException("no skin bitmap");

    // The height is formed in 64 bits; a null canvas was already reported and leaves `BMP_picture`
    // as it was.
    const platform::PicturePtr canvas = methodreport::NewCanvas(
        outWidth, static_cast<long long>(source->Height()) + 2LL * shifts.sy);
    if (!canvas)
        return;
    New_picture = canvas;
    border::ComposeCanvas(*canvas, *source, shifts, inWidth, inHeight, P_Border_Color);

    if (Browser::Browser_Change &&
        (Browser::Browser_Color_change || Browser::Browser_Picture_Change)) {
        for (cursor.index = 0; cursor.index < Browser::BrowserCount; ++cursor.index) {
            const long long i = cursor.index;
            Browser::Change_Browser_Graphics(
                platform::At(Browser::Browser_Width, i), platform::At(Browser::Browser_Height, i),
                platform::CheckedInt32(shifts.sx + 0LL + platform::At(Browser::Browser_X, i)),
                platform::CheckedInt32(shifts.sy + 0LL + platform::At(Browser::Browser_Y, i)));
            platform::Yield();
        }
    }
    // Set only after the restyle, so a throw above leaves the input bitmap in `BMP_picture`.
    BMP_picture = canvas;
}

}  // namespace

void XML_Depl() {
    // Computed once; both steps capture it by reference and run inside this call.
    const border::Shifts shifts = border::ComputeShifts(inWidth, inHeight, outWidth, outHeight);
    methodreport::RunLinesThenBitmap(
        "XML_Depl", 1,
        [&shifts](methodlines::RunningLine& cursor) {
            border::ShiftLines(Str_Line, shifts, inHeight, outWidth, outHeight, cursor);
        },
        [&shifts](methodlines::RunningLine& cursor) { ComposeBorderBitmap(shifts, cursor); });
}

}  // namespace Variables
