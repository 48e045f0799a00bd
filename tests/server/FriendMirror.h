#pragma once

#include "ServerRecords.h"
#include "ServerStore.h"

#include <QMap>
#include <QSet>
#include <QString>

// What the program keeps of a friend's list, updated from each part as it does: titles and
// copies by the server's identifiers; a new copy is stored only when its title came with it.
struct Mirror {
    QMap<qint32, FilmTitle> titles;
    QMap<qint32, FilmCopy> copies;
    qint32 lastId = 0;
    double updateDate = 0;

    void apply(const FriendListPart& part)
    {
        QSet<qint32> titlesInPart;
        for (const FilmTitle& title : part.titles) {
            titles[title.id] = title;
            titlesInPart.insert(title.id);
        }
        for (const FilmCopy& copy : part.copies) {
            if (copies.contains(copy.id)) {
                const qint32 titleId = copies[copy.id].titleId;
                copies[copy.id] = copy;
                copies[copy.id].titleId = titleId;
            } else if (titlesInPart.contains(copy.titleId)) {
                copies[copy.id] = copy;
            }
        }
        lastId = part.lastId;
        updateDate = part.updateDate;
    }

    // The copies shown, as "added|quality|title" (the tests put the catalogue ID in dateAdded).
    QSet<QString> shown() const
    {
        QSet<QString> out;
        for (const FilmCopy& copy : copies)
            if (copy.status == kCopyPresent)
                out.insert(QStringLiteral("%1|%2|%3")
                               .arg(copy.dateAdded)
                               .arg(copy.quality)
                               .arg(titles[copy.titleId].name));
        return out;
    }
};

// A user's copy `id` of his title `id + 10000`; the ID also in dateAdded to recognise it.
inline FilmCopy copyOf(qint32 id, qint16 quality = 0, qint16 access = 0, qint16 status = kCopyPresent)
{
    FilmCopy copy;
    copy.id = id;
    copy.titleId = id + 10000;
    copy.status = status;
    copy.accessRights = access;
    copy.quality = quality;
    copy.dateAdded = id;
    copy.mediaCount = 1;
    return copy;
}

inline FilmTitle titleOf(qint32 copyId)
{
    FilmTitle title;
    title.id = copyId + 10000;
    title.name = QStringLiteral("Фильм %1").arg(copyId);
    title.review = QStringLiteral("review of %1").arg(copyId);
    return title;
}

// Uploads copies with their titles in batches of 51, as the program does.
inline bool uploadInBatches(ServerStore& store, qint32 user, const QList<FilmCopy>& copies)
{
    for (qsizetype from = 0; from < copies.size(); from += 51) {
        const QList<FilmCopy> batch = copies.mid(from, 51);
        QList<FilmTitle> titles;
        for (const FilmCopy& copy : batch)
            titles.append(titleOf(copy.id));
        if (store.storeOwnBatch(user, titles, batch).outcome != Outcome::Done)
            return false;
    }
    return true;
}
