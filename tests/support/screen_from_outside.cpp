/*
 * Captures the screen by running ImageMagick's import and decoding the PNG it writes to standard
 * output.
 */
#include "support/screen_from_outside.h"

#include <QProcess>
#include <QStringList>

namespace testsupport {

QImage ScreenFromOutside() {
    QProcess import;
    import.start("import", {"-silent", "-window", "root", "png:-"});
    if (!import.waitForStarted(5000))
        return {};
    // On a timeout the child is killed and reaped before returning, so it does not outlive the
    // QProcess object.
    if (!import.waitForFinished(20000)) {
        import.kill();
        import.waitForFinished();
        return {};
    }
    if (import.exitStatus() != QProcess::NormalExit || import.exitCode() != 0)
        return {};
    // Converted to RGB32 so comparisons see a single pixel format; a failed decode stays a null
    // image.
    return QImage::fromData(import.readAllStandardOutput(), "PNG")
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace testsupport
