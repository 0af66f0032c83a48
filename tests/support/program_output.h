#pragma once

#include <QProcess>

#include <string>

/// What a program a test started says, read as it comes.
namespace testsupport {

/// Adds what `program` writes to its standard output (its standard error too, where the two
/// are merged) to `said`, until `line` is in it, the program has ended or the bound of a busy
/// machine has passed (WaitUntil). True when the line came.
bool ReadUntilSaid(QProcess& program, std::string& said, const std::string& line);

}  // namespace testsupport
