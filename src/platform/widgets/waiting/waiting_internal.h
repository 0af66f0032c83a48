#pragma once

#include <QPointer>
#include <QWidget>
#include <Qt>

#include <vector>

class QWindow;

// What the waiting room's own files share: the program's blocks, and the window being brought
// back meanwhile.
namespace platform {

// A window or box that blocks: every window but its own (application-modal), or its owner's
// window alone (modal within it).
struct Block {
    QPointer<QWidget> blocker;
    Qt::WindowModality modality = Qt::ApplicationModal;
    QPointer<QWidget> owner;  // modal within its window; none for an application-modal box
    bool running = false;     // RunBox's loop runs it: it blocks while hidden as well
};

// The blocks made, the latest last.
std::vector<Block>& Blocks();

// Drops the blocks whose window is gone, and those of `blocker`.
void Forget(const QWidget* blocker);

// The window that BringBack takes off the screen and shows again, meanwhile.
QPointer<QWidget>& Remapping();

// Whether `block` is in force: its window on the screen (or being brought back), or run by
// RunBox's loop.
bool InForce(const Block& block);

// The block that keeps `window`'s input (BlockThatKeeps over what each block is to it); nullptr
// when none does.
const Block* OurBlockOn(const QWindow* window);

// The box or modal window that blocks `window`, or nullptr: the latest block that keeps it,
// else the window of Qt's modality that does.
QWidget* WindowThatBlocks(const QWindow* window);

// The minimise watch (minimise.h), made for WatchAsAWindowShows to install.
QObject* NewMinimiseWatch();

}  // namespace platform
