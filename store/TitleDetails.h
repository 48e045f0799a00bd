#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// What a collector knows about a title beyond its name and review: the year, the original
// title, the runtime, the plot, the people, genres and countries, and a cover. Kept in tables
// of their own (a schema step), linked to ALL_FILMS and deleted with the title; a file without
// that step reads as having no details.

// The lists of names a title has, in their order (billing order for the cast).
enum class NameRole : int16_t { Director = 1, Cast = 2, Writer = 3, Genre = 4, Country = 5 };
constexpr std::array<NameRole, 5> kNameRoles{NameRole::Director, NameRole::Cast, NameRole::Writer,
                                             NameRole::Genre, NameRole::Country};

// Names are stored once for each kind: a person may direct one title and act in another.
enum class NameKind : int16_t { Person = 1, Genre = 2, Country = 3 };
NameKind nameKindOf(NameRole role);

constexpr int kMinYear = 1880;
constexpr int kMaxRuntimeMinutes = 1440;
constexpr int kMaxOriginalTitleLength = 300;
constexpr int kMaxPlotLength = 8000;
constexpr int kMaxNameLength = 200;
// The largest year taken: next year's.
int maxYear();

struct TitleDetails {
    int year = 0; // 0: not known
    QString originalTitle;
    int runtimeMinutes = 0; // 0: not known
    QString plot;
    QHash<NameRole, QStringList> names;

    QStringList namesOf(NameRole role) const { return names.value(role); }
    bool isEmpty() const;
    friend bool operator==(const TitleDetails&, const TitleDetails&) = default;
};

// Some fields of the details, to be set on one title or several; the others stay as stored.
struct TitleDetailsChange {
    std::optional<int> year;
    std::optional<QString> originalTitle;
    std::optional<int> runtimeMinutes;
    std::optional<QString> plot;
    QHash<NameRole, QStringList> names; // a role present here replaces that list
};

// What the grid shows of a title's details; the lists joined with ", " (store/TitleSummaries).
struct TitleSummary {
    int year = 0;
    QString originalTitle;
    int runtimeMinutes = 0;
    QString directors;
    QString genres;
    QString countries;
};

// The key a name is stored under: spaces simplified, case folded.
QString detailNameKey(const QString& name);
// Trimmed, the empty and the repeated (whatever their case) left out, in their order. A name
// too long is refused with CatalogueError.
QStringList cleanDetailNames(const QStringList& names);
// Refuses a value out of range with CatalogueError.
void checkDetailValues(const TitleDetails& details);

// Whether the attached file has the details' tables (an older read-only file may not).
bool catalogueHasTitleDetails();

// The details as stored; empty for a title without any. Raises CatalogueError.
TitleDetails readTitleDetails(int32_t titleId);
// Replaces the title's details, in one transaction. Values out of range are refused with
// CatalogueError (nothing written); names are trimmed, empty and repeated ones dropped.
void saveTitleDetails(int32_t titleId, const TitleDetails& details);
// Sets the fields the change has on every title given, in one transaction.
void applyTitleDetailsChange(const QList<int32_t>& titleIds, const TitleDetailsChange& change);

// Every title's summary that has any, by title id, read in slices.
QHash<int32_t, TitleSummary> readTitleSummaries();

// The names of a kind that some title uses, sorted, for completion.
QStringList storedNames(NameKind kind);
// Renames a name wherever it is used; into a name that exists already, the two become one.
// Returns false when there is no such name.
bool renameStoredName(NameKind kind, const QString& from, const QString& to);

// The cover as stored (JPEG bytes) and its thumbnail; empty when the title has none.
QByteArray readTitleCover(int32_t titleId);
QByteArray readTitleThumbnail(int32_t titleId);
// Thumbnails of several titles, for what is on screen, in one read.
QHash<int32_t, QByteArray> readTitleThumbnails(const QList<int32_t>& titleIds);
void saveTitleCover(int32_t titleId, const QByteArray& cover, const QByteArray& thumbnail);
void removeTitleCover(int32_t titleId);
