#include "support/program_output.h"

#include <QDeadlineTimer>

namespace testsupport {

bool ReadUntilSaid(QProcess& program, std::string& said, const std::string& line, int ms) {
    QDeadlineTimer deadline(ms);
    while (said.find(line) == std::string::npos && program.state() == QProcess::Running &&
           !deadline.hasExpired()) {
        program.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        said += program.readAllStandardOutput().toStdString();
    }
    return said.find(line) != std::string::npos;
}

}  // namespace testsupport
