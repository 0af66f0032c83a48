#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

/// The program's own requests to the X server, on the connection Qt's X platform opened: the one
/// place that speaks libxcb (the display check's handshake, which runs before Qt, aside). Each
/// does nothing, or answers nothing, where no such connection is open (another desktop, no
/// display). Windows are named by their X ids (a widget's internalWinId).
namespace platform {

/// True when Qt's X platform has its connection open: the program shows on an X server.
bool XConnectionOpen();

/// Sends the requests queued on Qt's connection now (Qt sends them only as its loop is about to
/// block).
void XFlush();

/// The window that has the keyboard, as the server says (0: none of anyone's, or no answer);
/// nullopt without a connection.
std::optional<unsigned long> XKeyboardWindow();

/// Whether the pointer's left button is held now, as the server says; nullopt without a
/// connection or an answer.
std::optional<bool> XLeftButtonHeld();

/// Moves window `id` to (`x`, `y`) in the display's own pixels, and sends the request.
void XMoveWindow(unsigned long id, int x, int y);

/// True when the server shapes windows (its shape extension is there).
bool XShapesWindows();

/// A rectangle of a window's shape, in the window's own pixels.
struct XShapeRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// Gives window `id` the bounding shape made of `rects` (banded: sorted by y, then x), and sends
/// it; no rectangle at all shows nothing of the window. Nothing where the server shapes none.
void XShapeWindow(unsigned long id, const std::vector<XShapeRect>& rects);

/// Says window `id` modal, or no longer modal, to the window manager (the EWMH state
/// _NET_WM_STATE_MODAL). A window not yet mapped (`mapped` false) is given the state the window
/// manager reads as it maps it (added only: a window hidden again has none left); a mapped one
/// (or one asked to be) through a request to the window manager.
void XSayModal(unsigned long id, bool mapped, bool modal);

/// The window that the window manager asks to close (its WM_DELETE_WINDOW request), from an
/// event as Qt's native event filter hears it (`type`, `message`); nullopt for any other event.
std::optional<unsigned long> XCloseRequestOf(const QByteArray& type, const void* message);

}  // namespace platform
