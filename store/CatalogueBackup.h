#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// Backups of catalogue files: whole copies in a folder of their own, NAME-YYYYMMDD-HHMMSS plus
// the catalogue's extension (a second one in the same second gets "-2" and so on), each with
// a small side file that keeps its number of titles and the file it was made from. A backup
// is made under a temporary name and moved into place once flushed; the catalogue is only read.

struct CatalogueBackup {
    QString file;
    QDateTime made;  // local time, from the name
    int titles = -1; // -1 when the side file is missing
    QString source;  // the catalogue it was made from; empty when unknown
};

inline constexpr int kBackupsKept = 10;

// ~/.local/share/Tallowmere/Reelbook/backups for the program; empty when the system names none.
QString defaultBackupFolder();

// The name a backup of `catalogueFile` made at `when` gets in `folder`, the first not taken.
QString backupNameFor(const QString& catalogueFile, const QString& folder, const QDateTime& when);

// Copies the catalogue file, which nothing may have attached, into `folder` (made when missing),
// then keeps the newest kBackupsKept of its name and removes the rest. Returns the backup's path.
// Raises CatalogueError; a backup that failed leaves no file under a final name.
QString backUpCatalogue(const QString& catalogueFile, const QString& folder, int titles,
                        const QDateTime& when = QDateTime::currentDateTime());
// The same to a file of the caller's choosing, refused when it exists; nothing is removed.
void backUpCatalogueTo(const QString& catalogueFile, const QString& backupFile, int titles);

// The attached catalogue's own titles, for the side file.
int ownTitleCount();
// Counts the attached catalogue's titles, detaches it and backs it up into `folder`.
QString backUpAttachedCatalogue(const QString& folder, const QDateTime& when = QDateTime::currentDateTime());

// The backups in `folder` of catalogues named as `catalogueFile` (its file name), newest first.
QList<CatalogueBackup> listBackups(const QString& catalogueFile, const QString& folder);

// NAME-restored-YYYYMMDD-HHMMSS plus the extension, beside `catalogueFile`, the first not taken.
QString restoredNameFor(const QString& catalogueFile, const QDateTime& when = QDateTime::currentDateTime());

// Makes `newFile`, which must not exist, from `backupFile`, under a temporary name moved into
// place once complete; the backup is only read. A restored file takes its server account as a
// Save As copy does: when `accountHolder` (the catalogue the user works on, detached; empty for
// none) exchanges under an account and the backup carries one, the account goes with the
// restored file and the holder is noted as having given it away; otherwise a restored file
// that carries an account is noted as having given it to the file the backup was made from,
// so that no two files exchange under one account. Uses the shared connection and leaves
// everything detached; raises CatalogueError.
void restoreBackup(const QString& backupFile, const QString& newFile, const QString& accountHolder = {});
