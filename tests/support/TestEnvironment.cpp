#include "TestEnvironment.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>

#include <cstdlib>
#include <unistd.h>

void prepareTestEnvironment()
{
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString lock = QDir::tempPath() + QStringLiteral("/reelbook-test-lock-%1").arg(::getuid());
    QDir().mkpath(lock);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    QStandardPaths::setTestModeEnabled(true);
}
