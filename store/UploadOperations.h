#pragma once

#include "core/Records.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

// The catalogue side of the own-list upload. Each runs in the shared transaction (the
// upload's step holds it open), commits also when an error passes and lets the error go on.
// Empty columns read as 0, the date 0 or the empty text.

// The number of the transaction that wrote each row as it was read, by identifier: a row
// written again since then has another.
using RowVersions = QHash<int32_t, qint64>;

struct UnsentOwnCopies {
    // Own copies not sent since they changed, that have their title, by PROPERTIES_ID.
    QList<TFilmProperties> copies;
    // Their titles, each once, in the order the copies first name them.
    QList<TFilm> titles;
    // PROPERTIES_ID of the unsent own copies met on the way whose title is missing (none
    // given, or no such row): they cannot be sent.
    QList<int32_t> untitled;
    // The version of each copy and title above.
    RowVersions copyVersions;
    RowVersions titleVersions;
    // The catalogue file they were read from.
    QString catalogueFile;
    // The highest PROPERTIES_ID read (untitled copies included), or `after` when none was:
    // a later read from here on finds no copy this one passed over.
    int32_t lastId = 0;
};

// Reads unsent own copies with PROPERTIES_ID above `after`, lowest first, until `limit` of
// them with a title are read.
UnsentOwnCopies ReadUnsentOwnCopies(int limit, int32_t after = 0);
// Cuts one read into parts of `size` copies, each as a read of `size` from where the part
// before it stopped would have found it (`after` is where the whole read began): reading
// several batches at once costs one set of statements instead of one for each.
QList<UnsentOwnCopies> SplitUnsentOwnCopies(const UnsentOwnCopies& read, int size, int32_t after);
void MarkCopySent(int32_t propertiesId);
void MarkTitleSent(int32_t titleId);
void MarkCopiesSent(const QList<int32_t>& propertiesIds);
void MarkTitlesSent(const QList<int32_t>& titleIds);
// Mark sent only the rows still at the version given: a row changed after it was read waits
// for its next upload.
void MarkCopiesSentUnchanged(const RowVersions& copies);
void MarkTitlesSentUnchanged(const RowVersions& titles);
