#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

// The title behind a copy, as a details view shows it: whose copy it is, the title's name and
// review, and its archive link.
struct CopyTitle {
    int32_t propertiesId = 0;
    int32_t titleId = 0;
    int32_t owner = 0; // 0: the user's own copy
    QString name;
    QString review;
    int32_t archiveId = 0;
    int32_t numberInArchive = 0; // 0: not linked

    friend bool operator==(const CopyTitle&, const CopyTitle&) = default;
};

// The archive the seed schema names first: its numbers are those of the tt-identifiers.
constexpr int32_t kImdbArchiveId = 1;
constexpr int kMaxReviewLength = 4000;

// The titles of the copies given, by PROPERTIES_ID; a copy not in the catalogue is left out.
// Raises CatalogueError.
QHash<int32_t, CopyTitle> readCopyTitles(const QList<int32_t>& propertiesIds);

// Sets a title's review, in one transaction, to be sent with the next upload of the list.
// A review longer than the column holds is refused with CatalogueError.
void saveTitleReview(int32_t titleId, const QString& review);
