/*
 * Builds a folder under the user's cache, or under the temporary folder when no cache location is
 * known, and publishes it in FIREBIRD_LOCK.
 */
#include "EngineEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>

void prepareEngineEnvironment()
{
    // A variable set to an empty text also counts as set.
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString folder = base + QStringLiteral("/reelbook-firebird");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}
