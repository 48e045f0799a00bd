#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <vector>

struct CollectionFacts;

// One copy as a film grid row shows it.
struct ShownCopy {
    int32_t titleId = 0;
    int filmType = 0; // the medium's code
    int quality = 0;
    bool seen = false; // the title's flag: the same on each of its copies
    bool lent = false;
};

struct NameCount {
    QString name;
    int titles = 0;
    friend bool operator==(const NameCount&, const NameCount&) = default;
};

// What the shown copies come to. A title with several copies counts once among the titles
// (seen or not by its first copy's flag), each copy among the copies.
struct CollectionCounts {
    int titles = 0;
    int copies = 0;
    // By code, as long as the code table; a code outside it is left out.
    QList<int> copiesByMedium;
    QList<int> copiesByQuality;
    QMap<int, int> titlesByDecade; // by the decade's first year
    int titlesWithoutYear = 0;
    QList<NameCount> titlesByGenre; // most titles first, then by name; a title in each of its genres
    int titlesWithoutGenre = 0;
    int seenTitles = 0;
    int notSeenTitles = 0;
    int lentCopies = 0;
    int copiesAtHome = 0;
    QList<NameCount> topDirectors; // at most kTopDirectors, as titlesByGenre
};

inline constexpr int kTopDirectors = 10;

// Counts the copies; the facts give each title's year, genres and directors (the copies'
// titles there are not used: a shown copy names its title).
CollectionCounts countCollection(const std::vector<ShownCopy>& copies, const CollectionFacts& facts,
                                 int mediumCount, int qualityCount);
