#include "platform/desktop/window_answers.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// The centring rounds down, and the widths are fractions of a pixel.
constexpr int kRoundingSlack = 2;

}  // namespace

FixedSizeWay FixedSizeWayOf(const Desktop& desktop) noexcept {
    return desktop.kind == DesktopKind::Wayland ? FixedSizeWay::TakeTheGivenSize
                                                : FixedSizeWay::Limits;
}

BlockedWindowWay BlockedWindowWayOf(const Desktop& desktop) noexcept {
    return desktop.kind == DesktopKind::Wayland ? BlockedWindowWay::ShowTheBlockerAnew
                                                : BlockedWindowWay::RaiseTheBlocker;
}

AppModalBlock AppModalBlockOf(const Desktop& desktop) noexcept {
    return desktop.kind == DesktopKind::Wayland ? AppModalBlock::OwnBlock
                                                : AppModalBlock::QtModality;
}

bool HandsTheKeyboardToTheBlocker(const Desktop& desktop) noexcept {
    return desktop.kind == DesktopKind::X;
}

bool ReachesNoScreen(const Desktop& desktop) noexcept {
    return desktop.kind == DesktopKind::NoDisplay;
}

bool ReportsWindowPlaces(const Desktop& desktop) noexcept {
    return desktop.kind != DesktopKind::Wayland;
}

bool ModalChildMayHideUnderItsOwner(const Desktop& desktop) noexcept {
    return desktop.kind == DesktopKind::Wayland;
}

bool PlacesUnshownWindowsOnTheServer(const Desktop& desktop) noexcept {
    return desktop.kind == DesktopKind::X;
}

bool AsksTheServerForTheKeyboard(const Desktop& desktop) noexcept {
    return desktop.kind == DesktopKind::X;
}

bool AsksTheServerForTheButtons(const Desktop& desktop) noexcept {
    return desktop.kind == DesktopKind::X;
}

bool TellsTheWindowManagerOfModality(const Desktop& desktop) noexcept {
    return desktop.kind == DesktopKind::X;
}

std::optional<int> QtFrameCallbackLimitToSet(const Desktop& desktop,
                                             std::optional<int> current) noexcept {
    if (desktop.kind != DesktopKind::Wayland)
        return std::nullopt;
    if (current && *current >= kQtFrameCallbackLimitMs)
        return std::nullopt;
    return kQtFrameCallbackLimitMs;
}

std::optional<QtTitleBar> TitleBarOf(const Desktop& desktop, bool ownDecoration) noexcept {
    if (desktop.kind != DesktopKind::Wayland || !desktop.qtDrawsTitleBars ||
        desktop.qt != QtRelease::Measured || !ownDecoration)
        return std::nullopt;
    return kQtWaylandTitleBar;
}

double TitleFrameWidth(const QtTitleBar& bar, double placed, double drawn) noexcept {
    // Right: (frame - placed) / 2 + drawn <= frame - right; left: (frame - placed) / 2 >= left.
    return std::max(2 * drawn - placed + 2 * bar.rightOfTheTitle, placed + 2 * bar.leftOfTheTitle);
}

int ContentWidthForTitle(const QString& title, int availableWidth) {
    if (title.isEmpty())
        return 0;
    const Desktop desktop = TheDesktop();
    // Only where a title bar of Qt's may be drawn are Qt's plugin folders looked at: they do not
    // change once Qt has looked at them for the platform.
    if (!TitleBarOf(desktop, true))
        return 0;
    static const bool own = QtDrawsItsOwnDecoration(QCoreApplication::libraryPaths());
    const std::optional<QtTitleBar> bar = TitleBarOf(desktop, own);
    if (!bar)
        return 0;
    QFont drawnFont = QGuiApplication::font();
    drawnFont.setPixelSize(bar->titlePixelSize);
    const double placed = QFontMetricsF(QGuiApplication::font()).horizontalAdvance(title);
    const double drawn = QFontMetricsF(drawnFont).horizontalAdvance(title);
    const double frame = TitleFrameWidth(*bar, placed, drawn);
    // A title longer than the screen holds is cut by the title bar: the window never grows
    // past the available area for it.
    const int borders = 2 * bar->border;
    const int most = std::max(1, availableWidth - borders);
    return std::min(static_cast<int>(std::min(std::ceil(frame), 1e9)) + kRoundingSlack - borders,
                    most);
}

}  // namespace platform
