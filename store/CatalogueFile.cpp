#include "CatalogueFile.h"

#include "CatalogueDatabase.h"
#include "CatalogueSchema.h"
#include "CatalogueSeeds.h"
#include "CatalogueSteps.h"
#include "EngineStatus.h"
#include "MovedAccount.h"
#include "StoredVariables.h"
#include "TemporaryFiles.h"
#include "core/CatalogueError.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <ibase.h>

namespace {

QString quoted(QString text)
{
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Detaches after a failure, when the connection may already be gone.
void detachQuietly()
{
    try {
        DetachBase();
    } catch (const CatalogueError&) {
        catalogue().database.disconnect();
        catalogue().transaction.forget();
    }
}

// The copy did not get its name: the original keeps its account.
void forgetAccountMove()
{
    try {
        clearAccountMove();
    } catch (const CatalogueError&) {
        // Its next opening forgets a note whose copy is not there.
    }
}

} // namespace

void CreateBaseFile(const QString& path)
{
    Catalogue& c = catalogue();
    c.database.disconnect();
    c.transaction.forget();
    c.database.databaseName = path;
    c.database.params = {
        QStringLiteral("USER 'SYSDBA'"),
        QStringLiteral("PASSWORD ") + quoted(databasePassword()),
        QStringLiteral("PAGE_SIZE = 4096"),
        QStringLiteral("DEFAULT CHARACTER SET UNICODE_FSS"),
    };
    const QByteArray statement = (QStringLiteral("CREATE DATABASE ") + quoted(path) + QLatin1Char(' ') +
                                  c.database.params.join(QLatin1Char('\n')))
                                     .toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, statement.constData(), 3, nullptr))
        throw engineError(engineStatusText(status));
    // The engine leaves the new file attached through its own handle; the shared connection
    // attaches it again in ConnectBase.
    isc_detach_database(status, &db);
    c.currentFile = path;
}

void ConnectBase()
{
    Catalogue& c = catalogue();
    c.database.disconnect();
    c.transaction.forget();
    c.database.databaseName = c.currentFile;
    c.database.params = {
        QStringLiteral("user_name=SYSDBA"),
        QStringLiteral("password=") + databasePassword(),
        QStringLiteral("lc_ctype=UNICODE_FSS"),
    };
    ++c.variablesSerial;
    c.database.connect();
}

void AttachBase(const QString& path)
{
    Catalogue& c = catalogue();
    if (c.transaction.active())
        c.transaction.commit();
    c.currentFile = path;
    ConnectBase();
    // Before anything reads it: a file that cannot take a step is not opened.
    try {
        bringCatalogueUpToDate();
    } catch (const CatalogueError&) {
        detachQuietly();
        throw;
    }
}

void DetachBase()
{
    Catalogue& c = catalogue();
    if (!c.database.connected()) {
        c.transaction.forget();
        return;
    }
    c.query.close();
    if (c.transaction.active())
        c.transaction.commit();
    c.database.disconnect();
}

void ExecuteDDL(const QByteArray& statement)
{
    Catalogue& c = catalogue();
    c.query.close();
    c.transaction.start();
    c.database.noteWrite();
    QSqlQuery ddl(c.database.handle());
    // exec() without prepare() leaves the colons of procedure bodies alone.
    if (!ddl.exec(QString::fromUtf8(statement))) {
        const QSqlError error = ddl.lastError();
        const QString text = error.databaseText().trimmed();
        ddl.finish();
        try {
            c.transaction.rollback();
        } catch (const CatalogueError&) {
            c.transaction.forget();
        }
        throw engineError(text.isEmpty() ? error.text() : text);
    }
    ddl.finish();
    c.transaction.commit();
}

void CreateNewBase(const QString& path)
{
    Catalogue& c = catalogue();
    const QString previous = c.currentFile;
    QString temporary;
    try {
        if (QFileInfo::exists(path))
            throw CatalogueError(QStringLiteral("\"%1\": %2").arg(path, systemErrorText(EEXIST)));
        // Made under a temporary name and moved into place only when complete, so that a kill
        // never leaves a half-made catalogue under the name the program opens.
        temporary = temporaryNameFor(path);
        QFile::remove(temporary); // only this process makes names with its id
        CreateBaseFile(temporary);
        // Before anything is written to it; the engine makes it as the umask says.
        if (const int error = makePrivate(temporary); error != 0)
            throw CatalogueError(QStringLiteral("\"%1\": %2").arg(temporary, systemErrorText(error)));
        ConnectBase();
        for (const QByteArray& statement : catalogueSchema())
            ExecuteDDL(statement);
        SetVar(QStringLiteral("basever"), QString::number(kCatalogueVersion));
        SaveFriend(0, QStringLiteral("self"));
        InsertArchive(0, QStringLiteral("None"), kProductUrl);
        InsertArchive(1, QStringLiteral("IMDb"), kImdbUrl);
        // The steps as an older file takes them, so that a new file is the same as one brought up to date.
        bringCatalogueUpToDate();
        // The engine holds the file's name while attached: rename only once detached.
        DetachBase();
        int error = syncFile(temporary);
        if (error == 0)
            error = moveIntoPlace(temporary, path);
        if (error != 0)
            throw CatalogueError(QStringLiteral("\"%1\": %2").arg(path, systemErrorText(error)));
        temporary.clear();
        syncFolderOf(path);
        AttachBase(path);
    } catch (const CatalogueError& error) {
        if (!temporary.isEmpty()) {
            detachQuietly();
            QFile::remove(temporary);
            c.currentFile = previous;
        }
        throw CatalogueError(formatTxt(TextId::ErrCreateBase, error.message()), error.detail());
    }
}

void CopyBaseTo(const QString& newPath)
{
    Catalogue& c = catalogue();
    // The account goes with the copy, which the user works on next: two files uploading under
    // one account would overwrite each other's films on the server.
    const bool accountMoves = c.database.connected() && hasOwnAccount();
    DetachBase();
    // Copied under a temporary name, flushed, then moved into place: a kill mid-copy never
    // leaves a truncated file under the new name.
    const QString temporary = temporaryNameFor(newPath);
    QFile::remove(temporary); // only this process makes names with its id
    int error = QFileInfo::exists(newPath) ? EEXIST : copyFileExclusive(c.currentFile, temporary);
    QString failure;
    if (error == 0 && accountMoves) {
        // The original is noted before the copy gets its name, so that no kill leaves two
        // files with the account; a note whose copy never got there is forgotten at the next
        // opening.
        try {
            AttachBase(c.currentFile);
            markAccountMoving(newPath, QDateTime::currentDateTimeUtc());
        } catch (const CatalogueError& noted) {
            QFile::remove(temporary);
            failure = formatTxt(TextId::ErrCreateBase, noted.message());
        }
    }
    if (error == 0 && failure.isEmpty()) {
        error = moveIntoPlace(temporary, newPath);
        if (error != 0) {
            QFile::remove(temporary);
            if (accountMoves)
                forgetAccountMove();
        }
    }
    if (error == 0 && failure.isEmpty()) {
        syncFolderOf(newPath);
        if (accountMoves) {
            try {
                markAccountMoved();
            } catch (const CatalogueError&) {
                // Still "moving", which stops its exchange as well; completed at its next opening.
            }
        }
        AttachBase(newPath);
        return;
    }
    if (failure.isEmpty())
        failure = formatTxt(TextId::ErrCreateBase, systemErrorText(error));
    try {
        AttachBase(c.currentFile);
    } catch (const CatalogueError& again) {
        throw ECopyFailed(failure, again.message());
    }
    throw ECopyFailed(failure, QString());
}
