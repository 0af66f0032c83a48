#include "platform/widgets/title_room.h"

#include "platform/base/desktop.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Qt 6.4's own Wayland title bar, as screenshots under Weston (desktop shell) show it: a border
// of 3 px left and right of the content; on the right the minimise, maximise and close
// buttons, and the title cut 5 px short of the minimise button, 77 px from the frame's right
// edge (8 px margin, three buttons of 18 px 5 px apart: 8 + 3 x 18 + 2 x 5 + 5 = 77); on the
// left the window icon, the title cut at 35 px from the frame's left edge (3 + 5 + 22 + 5).
constexpr int kRightOfTheTitle = 77;
constexpr int kLeftOfTheTitle = 35;
constexpr int kFrameBorders = 3 + 3;
// The title is drawn in the application's font at 14 px, but placed as if centred in the
// application's font at its own size: its left edge lies at (frame - width at own size) / 2,
// and it runs on for its width at 14 px. ("Check for update" in a 266 px frame: 96 px wide at
// 12 px, 112 px at 14, from x 85 to 197, cut at 266 - 77 = 189: "Check for updat".)
constexpr int kTitlePixelSize = 14;
// The centring rounds down, and the widths are fractions of a pixel.
constexpr int kRoundingSlack = 2;

}  // namespace

int ContentWidthForTitle(const QString& title) {
    if (title.isEmpty() || !TheDesktop().qtDrawsTitleBars)
        return 0;
    QFont drawnFont = QGuiApplication::font();
    drawnFont.setPixelSize(kTitlePixelSize);
    const double placed = QFontMetricsF(QGuiApplication::font()).horizontalAdvance(title);
    const double drawn = QFontMetricsF(drawnFont).horizontalAdvance(title);
    // Right: (frame - placed) / 2 + drawn <= frame - 77; left: (frame - placed) / 2 >= 35.
    const double frame =
        std::max(2 * drawn - placed + 2 * kRightOfTheTitle, placed + 2 * kLeftOfTheTitle);
    return static_cast<int>(std::ceil(frame)) + kRoundingSlack - kFrameBorders;
}

}  // namespace platform
