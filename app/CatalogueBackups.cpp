#include "CatalogueBackups.h"

#include "ProgramLog.h"
#include "core/CatalogueError.h"
#include "core/MessageDialogs.h"
#include "core/SettingKeys.h"
#include "store/CatalogueBackup.h"
#include "store/CatalogueDatabase.h"
#include "store/CatalogueFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <utility>

namespace {

void writeLogQuietly(const QString& text)
{
    try {
        WriteLog(text);
    } catch (const LogError&) {
        // The log is only for finding faults.
    }
}

} // namespace

CatalogueBackups::CatalogueBackups(QString folder)
    : m_folder(folder.isEmpty() ? defaultBackupFolder() : std::move(folder))
{
}

void CatalogueBackups::opened()
{
    Catalogue& c = catalogue();
    m_file = c.currentFile;
    m_mark = c.database.statementWrites();
}

bool CatalogueBackups::due() const
{
    Catalogue& c = catalogue();
    return !m_file.isEmpty() && c.currentFile == m_file && !c.readOnly &&
           c.database.statementWrites() != m_mark && c.database.connected();
}

void CatalogueBackups::tellFailureOfLastRun()
{
    const QString text = Settings::UntoldBackupFailure.get();
    if (text.isEmpty())
        return;
    try {
        Settings::UntoldBackupFailure.remove();
    } catch (const SettingsError&) {
        return; // told at a start that can forget it
    }
    m_told = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [text] { ShowMsg(text, DialogType::Warning, mbOK); });
}

void CatalogueBackups::leaving(bool closing, bool reattach)
{
    if (!due())
        return;
    Catalogue& c = catalogue();
    const QString file = std::exchange(m_file, {});
    QElapsedTimer took;
    took.start();
    try {
        const QString backup = backUpAttachedCatalogue(m_folder);
        writeLogQuietly(QStringLiteral("The catalogue %1 was backed up to %2 in %3 ms")
                            .arg(file, backup)
                            .arg(took.elapsed()));
    } catch (const CatalogueError& error) {
        writeLogQuietly(
            QStringLiteral("!! The catalogue %1 was not backed up: %2").arg(file, error.message()));
        if (closing) {
            try {
                Settings::UntoldBackupFailure.set(error.message());
            } catch (const SettingsError&) {
                // The log has it.
            }
        } else if (!std::exchange(m_told, true)) {
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [text = error.message()] { ShowMsg(text, DialogType::Warning, mbOK); });
        }
    }
    if (!reattach || c.database.connected())
        return;
    try {
        AttachBase(file);
    } catch (const CatalogueError& error) {
        if (closing) {
            // Nothing reads it any more: the close goes on.
            writeLogQuietly(
                QStringLiteral("!! The catalogue %1 was not attached again: %2").arg(file, error.message()));
            return;
        }
        throw;
    }
}
