#pragma once

#include "platform/ui/dialogs.h"

#include <QFileDialog>

#include <optional>
#include <string>

namespace platform {

/// Runs Qt's own (non-native) file dialog for `spec`, opening (AcceptOpen: an existing file) or
/// saving (AcceptSave), modal within the window it belongs to; returns the file chosen, as the
/// dialog held it at its accept, or nothing when it was cancelled, went with its owner, or a
/// close under way lets no dialog wait. The dialog is sized and placed within the available
/// screen area (MALVOREN_SCREEN included), its long captions cut with "…" and whole in their
/// help tags.
std::optional<std::string> RunFileDialog(const FileDialogSpec& spec, QFileDialog::AcceptMode mode);

}  // namespace platform
