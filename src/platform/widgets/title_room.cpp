#include "platform/widgets/title_room.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/qt_measured.h"
#include "platform/ui/screen.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {
namespace {

// The centring rounds down, and the widths are fractions of a pixel.
constexpr int kRoundingSlack = 2;

}  // namespace

int ContentWidthForTitle(const QString& title) {
    if (title.isEmpty() || !TheDesktop().qtDrawsTitleBars)
        return 0;
    const std::optional<QtTitleBar> bar = QtWaylandTitleBarRoom();
    if (!bar)
        return 0;
    QFont drawnFont = QGuiApplication::font();
    drawnFont.setPixelSize(bar->titlePixelSize);
    const double placed = QFontMetricsF(QGuiApplication::font()).horizontalAdvance(title);
    const double drawn = QFontMetricsF(drawnFont).horizontalAdvance(title);
    // The title's left edge lies at (frame - placed) / 2 and it runs on for `drawn`. Right:
    // (frame - placed) / 2 + drawn <= frame - right; left: (frame - placed) / 2 >= left.
    const double frame =
        std::max(2 * drawn - placed + 2 * bar->rightOfTheTitle, placed + 2 * bar->leftOfTheTitle);
    // A title longer than the screen holds is cut by the title bar: the window never grows
    // past the available area for it.
    const int borders = 2 * bar->border;
    const int most = std::max(1, AvailableArea().width - borders);
    return std::min(static_cast<int>(std::min(std::ceil(frame), 1e9)) + kRoundingSlack - borders,
                    most);
}

}  // namespace platform
