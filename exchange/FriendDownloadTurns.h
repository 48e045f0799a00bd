#pragma once

#include "store/FriendFilmsOperations.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>

// Which confirmed friend's list is asked for next. A download under way goes on first; then
// each friend not asked yet in the present round, so that a poll reaches every friend in turn
// (a round ends when each was asked, or when a poll starts the next one). A friend whose part
// could not be taken is asked again only once every other confirmed friend has been asked
// since, so that one broken list does not hold up the others. Kept for one catalogue file, for
// the run.
class FriendDownloadTurns {
public:
    // The shared turns of the attached catalogue `file`; another file starts afresh.
    static FriendDownloadTurns& of(const QString& file);

    // The friend to ask, from the catalogue's order; nullptr when there is none.
    const FriendToDownload* choose(const QList<FriendToDownload>& ordered);
    // Records that `code` was asked; `failed` when its part was refused or not stored.
    void asked(int32_t code, bool failed);
    // Every friend is asked again, from the first in the catalogue's order.
    void startRound() { m_askedInRound.clear(); }

private:
    struct Held {
        int32_t code = 0;
        QSet<int32_t> askedSince;
    };
    QString m_file;
    QList<Held> m_held; // the one that failed longest ago first
    QSet<int32_t> m_askedInRound;
};
