#pragma once

#include <QString>
#include <QtGlobal>

// The program's automatic backups: the catalogue it leaves (for another, or at its close) is
// backed up when something was written to it since it was opened.
class CatalogueBackups {
public:
    // Into `folder`; the program's backups folder when empty.
    explicit CatalogueBackups(QString folder = {});

    const QString& folder() const { return m_folder; }
    // After a catalogue opened: only what is written from now on calls for its backup.
    void opened();
    // Whether leaving() would make a backup now.
    bool due() const;
    // Before the open catalogue is left: when it changed, it is detached and backed up, and
    // attached again when `reattach` is set (raising CatalogueError when that fails, unless
    // closing). A failure goes to the log; the first of a run is
    // also shown in a box, from the event loop once the switch is over, and never while the
    // program closes, so that nothing but the backup itself holds up the close: one at the
    // close is kept in the settings and told at the next start.
    void leaving(bool closing, bool reattach = false);
    // At a start: shows the failure the last run's close kept, once.
    void tellFailureOfLastRun();

private:
    QString m_folder;
    QString m_file;
    quint64 m_mark = 0;
    bool m_told = false;
};
