#include "CollectionStatistics.h"

#include "store/CollectionFacts.h"

#include <algorithm>

namespace {

void countCode(QList<int>& counts, int code)
{
    if (code >= 0 && code < counts.size())
        ++counts[code];
}

// Walks the names (sorted by title) beside the titles (sorted, each once): counts the shown
// titles of each name; returns how many shown titles have at least one.
int countNames(const std::vector<CollectionFacts::TitleName>& names, const std::vector<int32_t>& titles,
               QHash<int32_t, int>& counts)
{
    int titled = 0;
    auto title = titles.cbegin();
    int32_t lastCounted = 0;
    bool counted = false;
    for (const CollectionFacts::TitleName& entry : names) {
        while (title != titles.cend() && *title < entry.titleId)
            ++title;
        if (title == titles.cend())
            break;
        if (*title != entry.titleId)
            continue;
        ++counts[entry.nameId];
        if (!counted || lastCounted != entry.titleId) {
            ++titled;
            lastCounted = entry.titleId;
            counted = true;
        }
    }
    return titled;
}

// Most titles first, then by name whatever its case, so that ties read in a stable order.
QList<NameCount> ranked(const QHash<int32_t, int>& counts, const QHash<int32_t, QString>& names,
                        qsizetype limit)
{
    QList<NameCount> list;
    list.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        list.append({names.value(it.key()), it.value()});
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

CollectionCounts countCollection(const std::vector<ShownCopy>& copies, const CollectionFacts& facts,
                                 int mediumCount, int qualityCount)
{
    CollectionCounts counts;
    counts.copiesByMedium.fill(0, mediumCount);
    counts.copiesByQuality.fill(0, qualityCount);
    counts.copies = static_cast<int>(copies.size());

    // The titles once each, with the seen flag of their first copy.
    std::vector<std::pair<int32_t, size_t>> firstCopies; // title, index of its first copy
    firstCopies.reserve(copies.size());
    for (size_t i = 0; i < copies.size(); ++i) {
        const ShownCopy& copy = copies[i];
        countCode(counts.copiesByMedium, copy.filmType);
        countCode(counts.copiesByQuality, copy.quality);
        ++(copy.lent ? counts.lentCopies : counts.copiesAtHome);
        firstCopies.emplace_back(copy.titleId, i);
    }
    std::sort(firstCopies.begin(), firstCopies.end());
    firstCopies.erase(std::unique(firstCopies.begin(), firstCopies.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      firstCopies.end());
    std::vector<int32_t> titles;
    titles.reserve(firstCopies.size());
    for (const auto& [title, first] : firstCopies) {
        titles.push_back(title);
        ++(copies[first].seen ? counts.seenTitles : counts.notSeenTitles);
        if (const int year = facts.yearOfTitle.value(title); year > 0)
            ++counts.titlesByDecade[year / 10 * 10];
        else
            ++counts.titlesWithoutYear;
    }
    counts.titles = static_cast<int>(titles.size());

    QHash<int32_t, int> genres;
    counts.titlesWithoutGenre = counts.titles - countNames(facts.genres, titles, genres);
    QHash<int32_t, int> directors;
    countNames(facts.directors, titles, directors);
    counts.titlesByGenre = ranked(genres, facts.names, genres.size());
    counts.topDirectors = ranked(directors, facts.names, kTopDirectors);
    return counts;
}
