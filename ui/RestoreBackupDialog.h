#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

// File > Restore Backup...: the backups of the open catalogue, newest first, with the moment
// each was made and its number of titles. The one chosen is restored as a new file beside the
// catalogue; the caller then opens restoredFile().
class RestoreBackupDialog : public QDialog {
    Q_OBJECT

public:
    RestoreBackupDialog(const QString& catalogueFile, const QString& backupFolder, QWidget* parent = nullptr);

    // Called just before the restore: the caller lets go of the catalogue (backs it up, detaches).
    void setBeforeRestore(std::function<void()> beforeRestore) { m_beforeRestore = std::move(beforeRestore); }
    // Whether a restore was begun, so that the caller takes the catalogue up again when it failed.
    bool restoreBegun() const { return m_begun; }
    // The new file once the dialog was accepted.
    const QString& restoredFile() const { return m_restored; }

    QTreeWidget* list = nullptr;
    QLabel* prompt = nullptr;
    QPushButton* restore = nullptr;

private:
    void restoreChosen();

    QString m_catalogue;
    QString m_restored;
    std::function<void()> m_beforeRestore;
    bool m_begun = false;
};
