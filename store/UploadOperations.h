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
    // Own copies not sent since they changed, that have their title, in the order the
    // catalogue returns them.
    QList<TFilmProperties> copies;
    // PROPERTIES_ID of the unsent own copies met on the way whose title is missing (none
    // given, or no such row): they cannot be sent.
    QList<int32_t> untitled;
    // The catalogue file they were read from.
    QString catalogueFile;
};

// Reads unsent own copies until `limit` of them with a title are read.
UnsentOwnCopies ReadUnsentOwnCopies(int limit);
std::optional<TFilmProperties> ReadFilmCopy(int32_t propertiesId);
std::optional<TFilm> ReadFilmTitle(int32_t titleId);
void MarkCopySent(int32_t propertiesId);
void MarkTitleSent(int32_t titleId);
