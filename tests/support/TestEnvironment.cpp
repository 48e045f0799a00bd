#include "TestEnvironment.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>

#include <cstdlib>
#include <unistd.h>

namespace {

const char kLockMarker[] = "reelbook-test-lock-";

QString& lockFolder()
{
    static QString folder;
    return folder;
}

void removeLockFolder()
{
    if (!lockFolder().isEmpty())
        QDir(lockFolder()).removeRecursively();
}

} // namespace

void prepareTestEnvironment()
{
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each test process has engine lock files of its own, shared only with the programs it
    // starts: a process killed while the engine held a lock (some tests do that on purpose)
    // then cannot stall the tests that run beside it.
    if (!qEnvironmentVariable("FIREBIRD_LOCK").contains(QLatin1String(kLockMarker))) {
        const QString folder = QDir::tempPath() + u'/' + QLatin1String(kLockMarker) +
                               QStringLiteral("%1-%2").arg(::getuid()).arg(::getpid());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
        lockFolder() = folder;
        std::atexit(removeLockFolder);
    }
    QStandardPaths::setTestModeEnabled(true);
}
