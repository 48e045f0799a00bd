#include "TestEnvironment.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>

#include <cstdlib>
#include <unistd.h>

namespace {

const char kLockMarker[] = "reelbook-test-lock-";
const char kDataMarker[] = "reelbook-test-data-";

QStringList& ownFolders()
{
    static QStringList folders;
    return folders;
}

void removeOwnFolders()
{
    for (const QString& folder : ownFolders())
        QDir(folder).removeRecursively();
}

// Points `variable` at a new empty folder of this process, unless a test process that started
// this one already did (its marker is in the value): the two then share it.
void giveOwnFolder(const char* variable, const char* marker)
{
    if (qEnvironmentVariable(variable).contains(QLatin1String(marker)))
        return;
    const QString folder = QDir::tempPath() + u'/' + QLatin1String(marker) +
                           QStringLiteral("%1-%2").arg(::getuid()).arg(::getpid());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    qputenv(variable, QFile::encodeName(folder));
    if (ownFolders().isEmpty())
        std::atexit(removeOwnFolders);
    ownFolders().append(folder);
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
    giveOwnFolder("FIREBIRD_LOCK", kLockMarker);
    // The system's data folders hold the installed program's language files whenever the
    // package is installed (the package test installs it), and a window that finds them
    // starts in English. Tests and the programs they start see an empty folder instead.
    giveOwnFolder("XDG_DATA_DIRS", kDataMarker);
    QStandardPaths::setTestModeEnabled(true);
}
