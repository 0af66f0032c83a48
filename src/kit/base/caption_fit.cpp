#include "kit/base/caption_fit.h"

#include "platform/pictures/picture.h"
#include "platform/widgets/control.h"
#include "platform/widgets/window.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// Hidden by the program, as opposed to not shown yet: a window not yet shown has every child
// hidden in Qt's sense, and its controls still take their places.
bool HiddenOnPurpose(const QWidget& w) {
    return w.isHidden() && w.testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// Whether `other` shows whenever `self` does: nothing between it and the container the two
// share is hidden. A control on another page of a panel is not beside one on this page.
bool ShowsWith(const QWidget& other, const QWidget& self, const QWidget& window) {
    for (const QWidget* w = &other; w && w != &window; w = w->parentWidget()) {
        if (w->isAncestorOf(&self))
            return true;
        if (HiddenOnPurpose(*w))
            return false;
    }
    return true;
}

bool SharesRows(const platform::Control& a, const platform::Control& b) {
    return a.Top() < b.Top() + b.Height() && b.Top() < a.Top() + a.Height();
}

}  // namespace

int CaptionRoom(const platform::Control& control, bool keepRight) {
    const QWidget& self = control.Widget();
    const platform::Window* window = control.TrueWindow();
    const int left = control.Left();
    const int right = left + control.Width();
    if (!window) {
        const QWidget* holder = self.parentWidget();
        if (!holder)
            return platform::kMaxPictureSide;
        return std::max(0, keepRight ? right : holder->width() - left);
    }
    int limit = keepRight ? kFitEdgeMargin : window->Width() - kFitEdgeMargin;
    for (std::size_t i = 0; i < window->ControlCount(); ++i) {
        const platform::Control& other = window->ControlAt(i);
        const QWidget& widget = other.Widget();
        if (&other == &control || widget.isAncestorOf(&self) || self.isAncestorOf(&widget))
            continue;
        if (other.Width() <= 0 || other.Height() <= 0 || !SharesRows(control, other) ||
            !ShowsWith(widget, self, *window))
            continue;
        const int otherRight = other.Left() + other.Width();
        if (keepRight && otherRight <= right)
            limit = std::max(limit, otherRight + kFitNeighbourGap);
        else if (!keepRight && other.Left() >= left)
            limit = std::min(limit, other.Left() - kFitNeighbourGap);
    }
    return std::max(0, keepRight ? right - limit : limit - left);
}

CaptionFit FitToCaption(double captionWidth, int padding, int minWidth, int maxWidth) noexcept {
    // A caption too wide for an int is as cut as one a pixel too wide.
    const double measured = std::min(std::trunc(captionWidth), 1e9);
    const double needed = measured + 2.0 * padding;
    const double wanted = std::max(needed, static_cast<double>(minWidth));
    const double width = std::max(0.0, std::min(wanted, static_cast<double>(maxWidth)));
    return {static_cast<int>(width), needed > width};
}

void TagCutCaption(platform::Control& control, const std::string& caption, bool cut) {
    control.SetCutCaption(cut ? caption : std::string());
}

}  // namespace kit
