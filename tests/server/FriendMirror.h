#pragma once

#include "messaging/FriendFilmsRecords.h"
#include "server/ServerRecords.h"
#include "server/ServerStore.h"

#include <QMap>
#include <QSet>
#include <QString>

// What the program keeps of a friend's list, updated from each part as it does: titles and
// copies by the server's identifiers; a new copy is stored only when its title came with it.
struct Mirror {
    QMap<qint32, TFilm> titles;
    QMap<qint32, TFilmProperties> copies;
    qint32 lastId = 0;
    double updateDate = 0;

    void apply(const FriendFilmsPart& part)
    {
        QSet<qint32> titlesInPart;
        for (const TFilm& title : part.titles) {
            titles[title.id] = title;
            titlesInPart.insert(title.id);
        }
        for (const TFilmProperties& copy : part.copies) {
            if (copies.contains(copy.propertiesId)) {
                const qint32 titleId = copies[copy.propertiesId].titleId;
                copies[copy.propertiesId] = copy;
                copies[copy.propertiesId].titleId = titleId;
            } else if (titlesInPart.contains(copy.titleId)) {
                copies[copy.propertiesId] = copy;
            }
        }
        lastId = part.lastId;
        updateDate = part.updateDate;
    }

    // The copies shown, as "added|quality|title" (the tests put the catalogue ID in dateAdded).
    QSet<QString> shown() const
    {
        QSet<QString> out;
        for (const TFilmProperties& copy : copies)
            if (copy.status == kCopyPresent)
                out.insert(QStringLiteral("%1|%2|%3")
                               .arg(copy.dateAdded)
                               .arg(copy.quality)
                               .arg(titles[copy.titleId].name));
        return out;
    }
};

// A user's copy `id` of his title `id + 10000`; the ID also in dateAdded to recognise it.
inline TFilmProperties copyOf(qint32 id, qint16 quality = 0, qint16 access = 0, qint16 status = kCopyPresent)
{
    TFilmProperties copy;
    copy.propertiesId = id;
    copy.titleId = id + 10000;
    copy.status = status;
    copy.accessRights = access;
    copy.quality = quality;
    copy.dateAdded = id;
    copy.mediaCount = 1;
    return copy;
}

inline TFilm titleOf(qint32 copyId)
{
    TFilm title;
    title.id = copyId + 10000;
    title.name = QStringLiteral("Фильм %1").arg(copyId);
    title.review = QStringLiteral("review of %1").arg(copyId);
    return title;
}

// Uploads copies with their titles in batches of 51, as the program does.
inline bool uploadInBatches(ServerStore& store, qint32 user, const QList<TFilmProperties>& copies)
{
    for (qsizetype from = 0; from < copies.size(); from += 51) {
        const QList<TFilmProperties> batch = copies.mid(from, 51);
        QList<TFilm> titles;
        for (const TFilmProperties& copy : batch)
            titles.append(titleOf(copy.propertiesId));
        if (store.storeOwnBatch(user, titles, batch).outcome != Outcome::Done)
            return false;
    }
    return true;
}
