#pragma once

#include <string>

namespace platform {
class Control;
}  // namespace platform

/// The one rule for a control fitted to its caption: as wide as its caption needs, at most what
/// its window can hold beside its neighbours. A caption longer than that is cut with "…" when
/// drawn and shown whole in the control's help tag, so no control (and no picture made for it)
/// grows with its text alone: a translation thousands of letters long leaves the control where
/// its window has room for it.
namespace kit {

/// What a fitted control keeps clear of its window's edge: the margin of the windows' outermost
/// controls.
inline constexpr int kFitEdgeMargin = 20;
/// What a fitted control keeps clear of a neighbour on its row.
inline constexpr int kFitNeighbourGap = 12;

/// The most width `control` may take when it grows from the edge it keeps (its right edge with
/// `keepRight`, else its left edge): up to kFitEdgeMargin from its window's far edge, or
/// kFitNeighbourGap from the nearest control on that side whose rows it shares, whichever is
/// nearer. Only controls that show with it count (not those on another page of a page panel,
/// not hidden ones, not the containers it stands in). Never below 0; without a window, the
/// width of the widget it stands in, else the widest picture there is.
int CaptionRoom(const platform::Control& control, bool keepRight);

/// A control's width fitted to its caption.
struct CaptionFit {
    int width = 0;
    /// The caption does not fit the width: it is drawn cut, and belongs in the help tag.
    bool cut = false;
};

/// The width for a caption `captionWidth` pixels wide (its fraction dropped) with `padding`
/// on each side, at least `minWidth` and at most `maxWidth`: the room wins over the least
/// width, since a control beyond its room would lie over its neighbour or past its window.
CaptionFit FitToCaption(double captionWidth, int padding, int minWidth, int maxWidth) noexcept;

/// Keeps `control`'s help tag to its fitting: a `cut` caption is shown whole in the tag, before
/// the hint the window set; a caption that fits leaves the hint alone.
void TagCutCaption(platform::Control& control, const std::string& caption, bool cut);

}  // namespace kit
