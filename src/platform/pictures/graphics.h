#pragma once

#include "platform/base/color.h"

#include <QPoint>
#include <QRect>

#include <functional>
#include <string>
#include <string_view>

class QFont;
class QPainter;
class QRectF;

namespace platform {

class Picture;

/// Draws on a picture or on its mask, after the framework's Graphics: integer pixel
/// coordinates from the top left, no anti-aliasing of shapes, sizes that mean pixels.
///
/// Text needs a QGuiApplication (the font database).
class Graphics {
public:
    /// Draws on `target`, which must outlive this object.
    explicit Graphics(Picture& target);

    Color ForeColor{0, 0, 0};
    /// The pen's size in pixels; lines and outlines extend right of and below their points.
    int PenWidth = 1;
    int PenHeight = 1;
    /// "Arial", "System" and "" mean Liberation Sans.
    std::string TextFont;
    /// Pixels; 0 means 12.
    double TextSize = 0;
    /// Kept for callers that set it; sizes are always pixels.
    int TextUnit = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    /// Kept for callers that set it; there is one renderer.
    bool UseOldRenderer = false;

    /// The drawable width and height (a clipped view's own size), in logical pixels.
    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    /// Device pixels to one logical pixel of the target (Picture::Ratio). Everything is drawn
    /// in logical pixels; lines, shapes and text land at the device's own resolution, and a
    /// picture of another ratio is scaled smoothly from its own pixels.
    double Ratio() const noexcept { return m_ratio; }
    /// The device column (or row) on which the logical edge `v` of this view lies: v × ratio
    /// rounded half up (as Qt rounds the edges of a filled rectangle), and the device picture's
    /// own edge for the picture's edge.
    int DeviceX(double v) const noexcept;
    int DeviceY(double v) const noexcept;
    /// Draws a picture whose pixels are device pixels (computed at this ratio) with its top
    /// left on the device pixel (deviceX, deviceY) of this view (DeviceX of a logical edge),
    /// through its mask. At ratio 1 it is DrawPicture(picture, deviceX, deviceY).
    void DrawDevicePicture(const Picture& picture, int deviceX, int deviceY);

    /// Fills exactly width × height pixels in ForeColor.
    void FillRect(int x, int y, int width, int height);
    /// Outlines exactly width × height pixels in ForeColor, PenWidth × PenHeight thick.
    void DrawRect(int x, int y, int width, int height);
    /// A line through both end points in ForeColor, the pen hanging right of and below each.
    void DrawLine(int x1, int y1, int x2, int y2);
    void FillOval(int x, int y, int width, int height);
    /// A rectangle whose corners are quarter ellipses of arcWidth × arcHeight.
    void FillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight);

    /// Draws the whole picture at (x, y) at its own size, through its mask or alpha. An
    /// opaque picture lands as an exact copy of its pixels. Throws RuntimeException when memory
    /// for a masked picture's drawable copy runs out.
    void DrawPicture(const Picture& picture, int x, int y);
    /// Draws the picture unscaled from its top left, cut at width × height. Throws as the
    /// drawing at its own size.
    void DrawPicture(const Picture& picture, int x, int y, int width, int height);
    /// Draws the source rectangle into the destination rectangle: an exact copy when the
    /// sizes agree, else scaled smoothly (area averaging when shrinking, bilinear when
    /// growing), in bands (SmoothScaled). The part of the source rectangle outside the picture
    /// draws nothing. Throws PictureTooLargeException when the scaled part would lie above the
    /// picture size caps (before anything is allocated), RuntimeException when memory for it
    /// runs out, ThreadEndException at the job's stop.
    void DrawPicture(const Picture& picture, int destX, int destY, int destWidth, int destHeight,
                     int sourceX, int sourceY, int sourceWidth, int sourceHeight);

    /// Draws text with the left end of its first baseline at (x, y). With `wrapWidth` > 0 the
    /// text breaks into lines no wider than that (TextHeight apart); with `condense` it stays
    /// on one line, cut with an ellipsis to fit `wrapWidth`. CR, LF and CR LF break lines.
    void DrawString(std::string_view text, double x, double y, double wrapWidth = 0,
                    bool condense = false);
    /// The advance of the text on one line, in pixels.
    double StringWidth(std::string_view text) const;
    /// What DrawString with `condense` shows of `text` in `width` pixels: the whole text on one
    /// line, or its start cut with "…".
    std::string Condensed(std::string_view text, double width) const;
    /// What DrawString with `wrapWidth` shows of `text` in at most `maxLines` lines: the whole
    /// text when it breaks into that many lines or fewer, else its first `maxLines` − 1 lines
    /// whole, one to a line, and the rest on one line cut with "…" (as Condensed cuts it), so
    /// that the result breaks into exactly `maxLines` lines at `wrapWidth`. `cut` says which.
    /// `maxLines` below 1 counts as 1; without a `wrapWidth` the text is whole.
    std::string FittedLines(std::string_view text, double wrapWidth, int maxLines,
                            bool* cut = nullptr) const;
    /// The height of the text broken as DrawString breaks it: lines × TextHeight.
    int StringHeight(std::string_view text, double wrapWidth) const;
    /// Ascent plus descent of the current font.
    int TextHeight() const;
    int TextAscent() const;
    /// How far under a baseline the current font's glyphs reach as this draws them, in
    /// logical pixels: the descent rounded up to whole device pixels (2.55 at 1.25 is 3.18,
    /// four device pixels, 3.2), which may pass the rounded descent TextHeight counts.
    double TextDescentDrawn() const;
    /// The family the current font resolves to ("Liberation Sans" for "Arial").
    std::string ResolvedFontFamily() const;

    /// Draws the note icon (the tool's own 32 × 32 picture: a blue disc with a white "i") with
    /// its top left at (x, y); its corners stay transparent.
    void DrawNoteIcon(int x, int y);
    static constexpr int kNoteIconSize = 32;

    /// A view of this surface whose origin is (x, y) and which draws nothing outside
    /// width × height (nor outside this view). It starts with this view's settings.
    Graphics Clip(int x, int y, int width, int height) const;

private:
    using Shape = std::function<void(QPainter&, const QRectF&)>;
    void FillShape(int x, int y, int width, int height, const Shape& shape);
    /// Runs `draw` on a painter of the target, clipped to this view. `pixels` is about how
    /// many pixels it paints, `touched` the target's device pixels it may change (empty:
    /// unknown). A painting of as many rows as Qt splits or more (QtSplitSizes, qt_measured.h)
    /// runs in bands of fewer rows (ForEachBand), which Qt never splits over its pool; a stop
    /// comes between them.
    void Paint(const std::function<void(QPainter&)>& draw, std::int64_t pixels = 0,
               bool devicePixels = false, const QRect& touched = QRect());
    /// The target's device pixels of the view's rectangle, cut to the target.
    QRect Touched(int x, int y, int width, int height) const;
    /// DrawPicture where the target or the picture has a ratio other than 1: the logical
    /// source rectangle `visible` onto the view's logical rectangle from (left, top) to
    /// (right, bottom). Whole: all of the picture at its own size; Part: some of it at its
    /// own size.
    enum class Unscaled { Whole, Part, No };
    void DrawPictureAtRatio(const Picture& picture, double left, double top, double right,
                            double bottom, const QRect& visible, Unscaled unscaled);
    /// The view's clip in the target's device pixels.
    QRect DeviceClip() const;
    /// The device column (or row) of the target's logical edge `at`.
    int Edge(double at, int full, int device) const noexcept;
    /// The device pixels of the view's logical rectangle.
    QRect DeviceRect(int x, int y, int width, int height) const;
    /// Sets up a painter on a device whose pixel (0, 0) is the target's device pixel `at`.
    void Prepare(QPainter& painter, const QPoint& at, bool devicePixels) const;
    QFont Font() const;
    void DrawPenRect(QPainter& painter, int x, int y, int width, int height) const;

    Picture* m_target;
    double m_ratio = 1.0;
    /// The view's origin in the target's pixels.
    QPoint m_origin;
    int m_width;
    int m_height;
    /// What may be drawn, in the target's pixels.
    QRect m_clip;
};

/// The number of font families installed on the system (the font database's families).
/// Needs a QGuiApplication.
int FontCount();
/// The name of installed family `index` (0-based, in the font database's order).
/// Throws OutOfBoundsException outside 0 .. FontCount() − 1.
std::string Font(int index);

}  // namespace platform
