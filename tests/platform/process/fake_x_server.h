#pragma once

#include "support/socket_server.h"

#include <cstddef>
#include <cstdint>
#include <string>

/// X servers of a test's own on the abstract sockets of free display numbers, and the set-up
/// replies they give: for the tests of the X socket, the set-up reply, the display check and
/// the guard on Qt's start.
namespace fakex {

/// An X display number of which no server runs here, nor at the next two. Each process has a
/// lane of three numbers of its own: the cases run side by side as processes of consecutive
/// ids, and one that looked at its numbers before another made its sockets must not take them
/// too.
int FreeDisplayNumber();

/// The shape of an X server's set-up reply as a test builds it: one screen of 1024 × 768 at
/// depth 24 whose root visual 0x21 is listed, unless a case says otherwise.
struct SetupShape {
    int screens = 1;
    std::uint32_t root = 0x100;
    std::uint16_t width = 1024;
    std::uint32_t rootVisual = 0x21;
    std::uint32_t listedVisual = 0x21;
    std::uint16_t visuals = 1;  // the visuals the depth claims (one is written)
    std::size_t cutAfter = 0;   // when non-zero, the reply ends after this many bytes
};

/// The whole set-up reply of `shape`, in this machine's byte order (the client's).
std::string SetupReply(const SetupShape& shape);

/// The part of a reply up to its first screen: the fixed 40 bytes, the vendor, one format.
inline constexpr std::size_t kBeforeScreens = 40 + 4 + 8;

/// Reads the client's opening on `fd`: 12 bytes, then its authorisation's name and data, each
/// padded to 4. False when the client went first.
bool ReadOpening(int fd);

/// Answers every request on `fd` with an empty reply of its sequence number (no extension
/// present, no property, the focus nowhere), which is all a client asks before its first
/// window; returns when the client goes.
void AnswerEveryRequest(int fd);

/// An X server at display `number` that completes each client's set-up with `setup` and then
/// answers its requests; when `closeAfterSetUp`, it closes each connection after the set-up
/// instead.
testsupport::SocketServer FakeXServer(int number, std::string setup, bool closeAfterSetUp = false);

}  // namespace fakex
