#include "CatalogueBackup.h"

#include "CatalogueDatabase.h"
#include "CatalogueFile.h"
#include "MovedAccount.h"
#include "TemporaryFiles.h"
#include "TransactionGuard.h"
#include "core/CatalogueError.h"
#include "core/ReplaceableTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");
const QString kSideSuffix = QStringLiteral(".info");

QString extensionOf(const QFileInfo& info)
{
    return info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
}

// STEM.EXT, STEM-2.EXT, ...: the first free name, its side file name free too.
QString freeStampedName(const QString& folder, const QString& stem, const QString& extension)
{
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString name = stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + extension;
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path) && !QFileInfo::exists(path + kSideSuffix))
            return path;
    }
}

CatalogueError backupError(const QString& catalogueFile, const QString& reason)
{
    return CatalogueError(
        formatText(Txt(TextId::ErrBackupWrite), {QFileInfo(catalogueFile).fileName(), reason}));
}

CatalogueError restoreError(const QString& backupFile, const QString& reason)
{
    return CatalogueError(
        formatText(Txt(TextId::ErrBackupRestore), {QFileInfo(backupFile).fileName(), reason}));
}

QString fileExists(const QString& path)
{
    return formatTxt(TextId::ErrBackupFileExists, QDir::toNativeSeparators(path));
}

struct SideFacts {
    int titles = -1;
    QString source;
};

SideFacts readSide(const QString& backupFile)
{
    SideFacts facts;
    QFile side(backupFile + kSideSuffix);
    if (!side.open(QIODevice::ReadOnly))
        return facts;
    // A few short lines: a side file of another size is none of ours.
    const QByteArray text = side.read(64 * 1024);
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1));
        if (key == "titles") {
            bool ok = false;
            const int titles = value.toInt(&ok);
            if (ok && titles >= 0)
                facts.titles = titles;
        } else if (key == "source") {
            facts.source = value;
        }
    }
    return facts;
}

// Writes the side file under a temporary name, flushed, then moved into place; 0 or the
// system error number, and no side file under its name on failure.
int writeSide(const QString& backupFile, const SideFacts& facts)
{
    const QString path = backupFile + kSideSuffix;
    const QString temporary = temporaryNameFor(path);
    QFile::remove(temporary);
    QFile side(temporary);
    if (!side.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return side.error() == QFileDevice::OpenError ? EACCES : EIO;
    const QByteArray text =
        "titles=" + QByteArray::number(facts.titles) + "\nsource=" + facts.source.toUtf8() + '\n';
    const bool written = side.write(text) == text.size() && side.flush();
    side.close();
    int error = written ? syncFile(temporary) : ENOSPC;
    // A side file a kill left without its backup is no one's: the new one takes its place.
    if (error == 0 && !QFileInfo::exists(backupFile))
        QFile::remove(path);
    if (error == 0)
        error = moveIntoPlace(temporary, path);
    if (error != 0)
        QFile::remove(temporary);
    return error;
}

struct BackupName {
    QDateTime made;
    int sequence = 1;
};

// The backups of a catalogue's name in a folder, with what their names tell.
QList<std::pair<QString, BackupName>> namedBackups(const QString& catalogueFile, const QString& folder)
{
    const QFileInfo info(catalogueFile);
    const QString extension = extensionOf(info);
    const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(info.completeBaseName()) +
                                     QStringLiteral("-(\\d{8}-\\d{6})(?:-(\\d+))?") +
                                     QRegularExpression::escape(extension) + QLatin1Char('$'));
    QList<std::pair<QString, BackupName>> found;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        BackupName parsed;
        parsed.made = QDateTime::fromString(match.captured(1), kStampFormat);
        if (!parsed.made.isValid())
            continue;
        parsed.sequence = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
        found.append({dir.filePath(name), parsed});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.second.made != b.second.made)
            return a.second.made > b.second.made;
        return a.second.sequence > b.second.sequence;
    });
    return found;
}

void removeOlderBackups(const QString& catalogueFile, const QString& folder)
{
    const auto found = namedBackups(catalogueFile, folder);
    for (qsizetype i = kBackupsKept; i < found.size(); ++i) {
        QFile::remove(found[i].first);
        QFile::remove(found[i].first + kSideSuffix);
    }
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

// Makes the folder and those above it; 0 or the system error number.
int makeFolder(const QString& folder)
{
    if (folder.isEmpty())
        return ENOENT;
    if (QDir().mkpath(folder))
        return 0;
    // Qt gives no reason: the system's, from the folder nearest to it that could not be made.
    const QFileInfo info(folder);
    if (info.exists())
        return info.isDir() ? EACCES : ENOTDIR;
    QString missing = info.absoluteFilePath();
    while (!QFileInfo(QFileInfo(missing).absolutePath()).exists())
        missing = QFileInfo(missing).absolutePath();
    const QFileInfo parent(QFileInfo(missing).absolutePath());
    if (!parent.isDir())
        return ENOTDIR;
    return ::mkdir(QFile::encodeName(missing).constData(), 0700) == 0 ? 0 : errno;
}

bool fileHasOwnAccount(const QString& file)
{
    AttachBase(file);
    const bool has = hasOwnAccount();
    DetachBase();
    return has;
}

} // namespace

QString defaultBackupFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("backups"));
}

QString backupNameFor(const QString& catalogueFile, const QString& folder, const QDateTime& when)
{
    const QFileInfo info(catalogueFile);
    return freeStampedName(folder, info.completeBaseName() + QLatin1Char('-') + when.toString(kStampFormat),
                           extensionOf(info));
}

void backUpCatalogueTo(const QString& catalogueFile, const QString& backupFile, int titles)
{
    if (QFileInfo::exists(backupFile))
        throw backupError(catalogueFile, fileExists(backupFile));
    if (!QFileInfo(catalogueFile).isFile())
        throw backupError(catalogueFile,
                          formatTxt(TextId::ErrBackupFileMissing, QDir::toNativeSeparators(catalogueFile)));
    // Copied under a temporary name and flushed; its side file goes into place first, so that a
    // backup under its name always has one. A kill leaves only the temporaries, which the next
    // backup into the folder removes.
    const QString temporary = temporaryNameFor(backupFile);
    QFile::remove(temporary); // only this process makes names with its id
    int error = copyFileExclusive(catalogueFile, temporary);
    bool sideWritten = false;
    if (error == 0) {
        error = writeSide(backupFile, {titles, QFileInfo(catalogueFile).absoluteFilePath()});
        sideWritten = error == 0;
    }
    if (error == 0)
        error = moveIntoPlace(temporary, backupFile);
    if (error != 0) {
        QFile::remove(temporary);
        if (sideWritten)
            QFile::remove(backupFile + kSideSuffix);
        throw backupError(catalogueFile, error == EEXIST ? fileExists(backupFile) : systemErrorText(error));
    }
    syncFolderOf(backupFile);
}

QString backUpCatalogue(const QString& catalogueFile, const QString& folder, int titles,
                        const QDateTime& when)
{
    if (const int error = makeFolder(folder); error != 0)
        throw backupError(catalogueFile, systemErrorText(error));
    removeStaleTemporaries(folder);
    QString backup;
    for (int attempt = 0;; ++attempt) {
        backup = backupNameFor(catalogueFile, folder, when);
        try {
            backUpCatalogueTo(catalogueFile, backup, titles);
            break;
        } catch (const CatalogueError&) {
            // Another process took the name between the look and the rename: the next one.
            if (attempt < 3 && QFileInfo::exists(backup))
                continue;
            throw;
        }
    }
    removeOlderBackups(catalogueFile, folder);
    return backup;
}

int ownTitleCount()
{
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select count(distinct ALL_FILMS_ID) from FILM_PROPERTIES "
                            "where STATUS=0 AND FRIEND_ID_LNK=0"));
    q.open();
    const int count = q.eof() ? 0 : q.field(0).toInt();
    q.close();
    commit.commit();
    return count;
}

QString backUpAttachedCatalogue(const QString& folder, const QDateTime& when)
{
    const QString file = catalogue().currentFile;
    int titles = -1;
    try {
        titles = ownTitleCount();
    } catch (const CatalogueError&) {
        // The backup is worth more than its count.
    }
    // Copied only once detached: the engine may hold pages it has not written yet.
    DetachBase();
    return backUpCatalogue(file, folder, titles, when);
}

QList<CatalogueBackup> listBackups(const QString& catalogueFile, const QString& folder)
{
    QList<CatalogueBackup> backups;
    for (const auto& [file, name] : namedBackups(catalogueFile, folder)) {
        const SideFacts side = readSide(file);
        backups.append({file, name.made, side.titles, side.source});
    }
    return backups;
}

QString restoredNameFor(const QString& catalogueFile, const QDateTime& when)
{
    const QFileInfo info(catalogueFile);
    return freeStampedName(info.absolutePath(),
                           info.completeBaseName() + QStringLiteral("-restored-") +
                               when.toString(kStampFormat),
                           extensionOf(info));
}

void restoreBackup(const QString& backupFile, const QString& newFile, const QString& accountHolder)
{
    if (QFileInfo::exists(newFile))
        throw restoreError(backupFile, fileExists(newFile));
    if (!QFileInfo(backupFile).isFile())
        throw restoreError(backupFile,
                           formatTxt(TextId::ErrBackupFileMissing, QDir::toNativeSeparators(backupFile)));
    Catalogue& c = catalogue();
    const QString previous = c.currentFile;
    DetachBase();
    const QString temporary = temporaryNameFor(newFile);
    bool holderNoted = false;
    bool inPlace = false;
    try {
        QFile::remove(temporary); // only this process makes names with its id
        if (const int error = copyFileExclusive(backupFile, temporary); error != 0)
            throw CatalogueError(systemErrorText(error));
        // Attached under its temporary name, before anyone can open it: its schema steps, and
        // the note of an account it must not use. The holder is asked only when that matters.
        const bool carriesAccount = fileHasOwnAccount(temporary);
        const bool holderHasAccount =
            carriesAccount && !accountHolder.isEmpty() && fileHasOwnAccount(accountHolder);
        if (carriesAccount && !holderHasAccount) {
            AttachBase(temporary);
            const SideFacts side = readSide(backupFile);
            markAccountMoving(side.source.isEmpty() ? backupFile : side.source,
                              QDateTime::currentDateTimeUtc());
            markAccountMoved();
            // Nothing to tell at its opening: the file never had the account for itself.
            markAccountMoveTold();
            DetachBase();
        }
        if (const int error = syncFile(temporary); error != 0)
            throw CatalogueError(systemErrorText(error));
        if (carriesAccount && holderHasAccount) {
            // As for Save As: the holder is noted before the restored file gets its name.
            AttachBase(accountHolder);
            markAccountMoving(newFile, QDateTime::currentDateTimeUtc());
            holderNoted = true;
            DetachBase();
        }
        if (const int error = moveIntoPlace(temporary, newFile); error != 0)
            throw CatalogueError(error == EEXIST ? fileExists(newFile) : systemErrorText(error));
        inPlace = true;
        syncFolderOf(newFile);
        if (holderNoted) {
            AttachBase(accountHolder);
            markAccountMoved();
            DetachBase();
        }
    } catch (const CatalogueError& error) {
        detachQuietly();
        if (!inPlace) {
            QFile::remove(temporary);
            if (holderNoted) {
                try {
                    AttachBase(accountHolder);
                    clearAccountMove();
                    DetachBase();
                } catch (const CatalogueError&) {
                    // Its next opening forgets a note whose restored file is not there.
                    detachQuietly();
                }
            }
        }
        c.currentFile = previous;
        if (inPlace)
            return; // the holder's note is completed at its next opening
        throw restoreError(backupFile, error.message());
    }
    c.currentFile = previous;
}
