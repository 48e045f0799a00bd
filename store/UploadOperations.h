#pragma once

#include "Records.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The catalogue side of the own-list upload. Each runs in the shared transaction (the
// upload's step holds it open), commits also when an error passes and lets the error go on.
// Empty columns read as 0, the date 0 or the empty text.

struct UnsentOwnCopies {
    // Own copies not sent since they changed, that have their title, by PROPERTIES_ID.
    QList<TFilmProperties> copies;
    // Their titles, each once, in the order the copies first name them.
    QList<TFilm> titles;
    // PROPERTIES_ID of the unsent own copies met on the way whose title is missing (none
    // given, or no such row): they cannot be sent.
    QList<int32_t> untitled;
    // The catalogue file they were read from.
    QString catalogueFile;
    // The highest PROPERTIES_ID read (untitled copies included), or `after` when none was:
    // a later read from here on finds no copy this one passed over.
    int32_t lastId = 0;
};

// Reads unsent own copies with PROPERTIES_ID above `after`, lowest first, until `limit` of
// them with a title are read.
UnsentOwnCopies ReadUnsentOwnCopies(int limit, int32_t after = 0);
std::optional<TFilmProperties> ReadFilmCopy(int32_t propertiesId);
std::optional<TFilm> ReadFilmTitle(int32_t titleId);
// The rows of those identifiers that exist, in no particular order.
QList<TFilmProperties> ReadFilmCopies(const QList<int32_t>& propertiesIds);
QList<TFilm> ReadFilmTitles(const QList<int32_t>& titleIds);
void MarkCopySent(int32_t propertiesId);
void MarkTitleSent(int32_t titleId);
void MarkCopiesSent(const QList<int32_t>& propertiesIds);
void MarkTitlesSent(const QList<int32_t>& titleIds);
