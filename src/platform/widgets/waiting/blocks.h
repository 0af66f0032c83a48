#pragma once

#include <Qt>

#include <cstddef>
#include <optional>
#include <vector>

class QWidget;
class QWindow;

// clang-format off
/// The windows that waiting windows block (wait.h), as the program's own block keeps them:
/// each window that waits under it is one block, made as it shows and dropped as it ends.
/// Five questions are asked of the blocks, each by a name of its own:
///
/// | question                                              | name             |
/// |-------------------------------------------------------|------------------|
/// | which of these blocks, seen from a window, keeps it?  | BlockThatKeeps   |
/// | does a block of ours keep this window's input?        | KeptByOurBlock   |
/// | what does this window block (its modality now)?       | WhatItBlocks     |
/// | which block of ours keeps this window? (internal)     | OurBlockOn       |
/// | which window blocks it, ours or Qt's? (internal)      | WindowThatBlocks |
// clang-format on
namespace platform {

/// One waiting window of the program's block, as seen from a window whose input is asked about.
struct BlockSeen {
    bool inForce = false;    ///< on the screen (or being brought back), or run by RunBox's loop
    bool overAll = false;    ///< it blocks every other window, else its owner's window alone
    bool itsOwn = false;     ///< the window asked about is the waiting window or one of its own
                             ///< (a child or a window transient for it: a pop-up list, a box)
    bool itsOwners = false;  ///< the window asked about is the owner's window or a child of it
                             ///< (never a window transient for the owner)
};

/// Which of `blocks` (made in that order, the latest last) keeps the input of the window they
/// are seen from: the latest in force that blocks it, unless a later one or that one is the
/// window's own (a window of a block's own is never blocked by it, nor by a block made before
/// it); nullopt when none does.
std::optional<std::size_t> BlockThatKeeps(const std::vector<BlockSeen>& blocks) noexcept;

/// What `widget` blocks now: Qt::WindowModal when it is modal within its owner,
/// Qt::ApplicationModal when it blocks every other window (through Qt's modality or the
/// program's block), Qt::NonModal when it blocks nothing.
Qt::WindowModality WhatItBlocks(const QWidget& widget);

/// True when a window that waits under the program's block (ShowWaiting, RunBox) blocks
/// `window`'s input. Qt's own modality is Qt's to say.
bool KeptByOurBlock(const QWindow* window);
bool KeptByOurBlock(const QWidget& widget);

}  // namespace platform
