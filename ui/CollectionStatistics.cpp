#include "CollectionStatistics.h"

#include "store/TitleDetails.h"

#include <QSet>

#include <algorithm>

namespace {

void countCode(QList<int>& counts, int code)
{
    if (code >= 0 && code < counts.size())
        ++counts[code];
}

void countNames(QHash<QString, int>& counts, const QStringList& names)
{
    for (const QString& name : names)
        ++counts[name];
}

// Most titles first, then by name whatever its case, so that ties read in a stable order.
QList<NameCount> ranked(const QHash<QString, int>& counts, qsizetype limit)
{
    QList<NameCount> list;
    list.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        list.append({it.key(), it.value()});
    const auto before = [](const NameCount& a, const NameCount& b) {
        if (a.titles != b.titles)
            return a.titles > b.titles;
        const int byCase = a.name.compare(b.name, Qt::CaseInsensitive);
        return byCase != 0 ? byCase < 0 : a.name < b.name;
    };
    if (limit < list.size()) {
        std::partial_sort(list.begin(), list.begin() + limit, list.end(), before);
        list.resize(limit);
    } else {
        std::sort(list.begin(), list.end(), before);
    }
    return list;
}

} // namespace

CollectionCounts countCollection(const std::vector<ShownCopy>& copies,
                                 const QHash<int32_t, TitleSummary>& summaries, int mediumCount,
                                 int qualityCount)
{
    CollectionCounts counts;
    counts.copiesByMedium.fill(0, mediumCount);
    counts.copiesByQuality.fill(0, qualityCount);
    QHash<QString, int> genres;
    QHash<QString, int> directors;
    QSet<int32_t> titles;
    titles.reserve(static_cast<qsizetype>(copies.size()));
    for (const ShownCopy& copy : copies) {
        ++counts.copies;
        countCode(counts.copiesByMedium, copy.filmType);
        countCode(counts.copiesByQuality, copy.quality);
        ++(copy.lent ? counts.lentCopies : counts.copiesAtHome);
        if (titles.contains(copy.titleId))
            continue;
        titles.insert(copy.titleId);
        ++counts.titles;
        ++(copy.seen ? counts.seenTitles : counts.notSeenTitles);
        const auto summary = summaries.constFind(copy.titleId);
        if (summary == summaries.cend()) {
            ++counts.titlesWithoutYear;
            ++counts.titlesWithoutGenre;
            continue;
        }
        if (summary->year > 0)
            ++counts.titlesByDecade[summary->year / 10 * 10];
        else
            ++counts.titlesWithoutYear;
        if (summary->genres.isEmpty())
            ++counts.titlesWithoutGenre;
        countNames(genres, summary->genres);
        countNames(directors, summary->directors);
    }
    counts.titlesByGenre = ranked(genres, genres.size());
    counts.topDirectors = ranked(directors, kTopDirectors);
    return counts;
}
