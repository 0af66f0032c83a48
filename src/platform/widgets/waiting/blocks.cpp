#include "platform/widgets/waiting/blocks.h"

#include "platform/widgets/waiting/waiting_internal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace platform {
namespace {

// The window that `window` is a child of, else the one it is transient for.
const QWindow* Above(const QWindow* window) {
    return window->parent() ? window->parent() : window->transientParent();
}

}  // namespace

// The blocks made, the latest last.
std::vector<Block>& Blocks() {
    static std::vector<Block> blocks;
    return blocks;
}

// Drops the blocks whose window is gone, and those of `blocker`.
void Forget(const QWidget* blocker) {
    auto& blocks = Blocks();
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                [blocker](const Block& b) {
                                    return !b.blocker || b.blocker.data() == blocker;
                                }),
                 blocks.end());
}

// The window that BringBack takes off the screen and shows again, meanwhile.
QPointer<QWidget>& Remapping() {
    static QPointer<QWidget> remapping;
    return remapping;
}

// Whether `block` is in force: its window on the screen (or being brought back), or run by
// RunBox's loop.
bool InForce(const Block& block) {
    return block.blocker &&
           (block.running || block.blocker->isVisible() || block.blocker == Remapping().data());
}

// The block that keeps `window`'s input (BlockThatKeeps over what each block is to it); nullptr
// when none does.
const Block* OurBlockOn(const QWindow* window) {
    if (!window)
        return nullptr;
    const auto& blocks = Blocks();
    std::vector<BlockSeen> seen;
    seen.reserve(blocks.size());
    for (const Block& block : blocks) {
        BlockSeen s;
        const QWindow* box = block.blocker ? block.blocker->windowHandle() : nullptr;
        // A window without its native window yet blocks nothing.
        s.inForce = box && InForce(block);
        s.overAll = block.modality == Qt::ApplicationModal;
        s.itsOwn = box && (window == box || box->isAncestorOf(window, QWindow::IncludeTransients));
        const QWidget* ownerWindow = block.owner ? block.owner->window() : nullptr;
        const QWindow* owner = ownerWindow ? ownerWindow->windowHandle() : nullptr;
        s.itsOwners =
            owner && (window == owner || owner->isAncestorOf(window, QWindow::ExcludeTransients));
        seen.push_back(s);
    }
    const std::optional<std::size_t> index = BlockThatKeeps(seen);
    return index ? &blocks[*index] : nullptr;
}

// The box or modal window that blocks `window`, or nullptr: the latest block that keeps it,
// else the window of Qt's modality that does.
QWidget* WindowThatBlocks(const QWindow* window) {
    if (!window)
        return nullptr;
    if (const Block* block = OurBlockOn(window))
        return block->blocker;
    QWindow* modal = QGuiApplication::modalWindow();
    if (!modal || modal == window || modal->isAncestorOf(window, QWindow::IncludeTransients))
        return nullptr;
    bool blocks = modal->modality() == Qt::ApplicationModal;
    for (const QWindow* w = Above(modal); w && !blocks; w = Above(w))
        blocks = w == window;
    if (!blocks)
        return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == modal)
            return top;
    }
    return nullptr;
}

std::optional<std::size_t> BlockThatKeeps(const std::vector<BlockSeen>& blocks) noexcept {
    for (std::size_t i = blocks.size(); i-- > 0;) {
        const BlockSeen& block = blocks[i];
        if (!block.inForce)
            continue;
        if (block.itsOwn)
            return std::nullopt;
        // Modal within: the owner's window and its children, never a window transient for it
        // (the owner's other dialogs and notices), which stays usable.
        if (block.overAll || block.itsOwners)
            return i;
    }
    return std::nullopt;
}

Qt::WindowModality WhatItBlocks(const QWidget& widget) {
    for (const Block& block : Blocks()) {
        if (block.blocker == &widget && InForce(block))
            return block.modality;
    }
    if (!widget.isModal())
        return Qt::NonModal;
    return widget.windowModality() == Qt::NonModal ? Qt::ApplicationModal : widget.windowModality();
}

bool KeptByOurBlock(const QWindow* window) {
    return OurBlockOn(window) != nullptr;
}

bool KeptByOurBlock(const QWidget& widget) {
    return KeptByOurBlock(widget.window()->windowHandle());
}

}  // namespace platform
