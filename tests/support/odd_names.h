#pragma once

#include <span>
#include <string>

namespace testsupport {

/// A folder's name that is bytes, not text: old skin archives carry Latin-1 names, and "#",
/// "?" and "%" mean something in an address. `encoded` is the name as it stands in a file
/// address, every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") and "/"
/// as "%" and two upper-case hex digits, worked out by hand.
struct OddName {
    const char* name;     // the case's name, for the test's name
    const char* folder;   // the folder's name, as bytes
    const char* encoded;  // the same bytes percent-encoded
};

/// The names every test of a path handed to the desktop runs through.
std::span<const OddName> OddNames() noexcept;

/// True when every byte of `path` stands as it is in a file address (no byte of it would be
/// encoded): a test that writes the address of a file under `path` by hand asserts this of
/// its temporary folder first.
bool StandsUnencoded(const std::string& path) noexcept;

}  // namespace testsupport
