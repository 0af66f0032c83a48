#pragma once

#include "platform/ui/dialogs.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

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

/// "bmp;jpg;png" as a Qt name filter: "Files (*.bmp *.jpg *.png)", or with the type's name
/// ("Picture Files (*.bmp ...)"); empty for any file.
QString QtNameFilter(const std::string& extensions, const std::string& typeName = {});

/// Every name filter of a file dialog, in the order offered: the type's, then "All Files (*)"
/// when `offerAllFiles` is set. Empty for any file.
QStringList QtNameFilters(const FileDialogSpec& spec);

}  // namespace platform
