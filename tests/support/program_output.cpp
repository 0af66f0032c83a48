/*
 * Polls a running program's standard output, adding each new piece to the caller's text until the
 * wanted line shows up.
 */
#include "support/program_output.h"

#include "support/busy_machine.h"

namespace testsupport {

bool ReadUntilSaid(QProcess& program, std::string& said, const std::string& line) {
    WaitUntil([&] {
        said += program.readAllStandardOutput().toStdString();
        // Also stops once the program has left Running, so a program that ended without the line
        // returns at once rather than waiting out the bound.
        return said.find(line) != std::string::npos || program.state() != QProcess::Running;
    });
    return said.find(line) != std::string::npos;
}

}  // namespace testsupport
