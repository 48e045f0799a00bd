#include "CollectionFacts.h"

#include "CatalogueDatabase.h"
#include "KeyLists.h"
#include "NativeCursor.h"
#include "TitleDetails.h"
#include "TransactionGuard.h"

#include <QStringList>

#include <algorithm>
#include <span>

namespace {

using Kind = NativeCursor::Kind;

// Title ids per read: a few thousand titles' rows keep each read short.
constexpr int32_t kTitlesPerSlice = 2000;
// Name ids per statement, so that its text stays short.
constexpr qsizetype kNamesPerRead = 200;

// Reads the opened select row by row, from the engine when the driver lets it, else through
// the query; `row` takes an accessor with integer(column) and text(column).
template <typename Row> void readEach(CatalogueQuery& q, std::span<const Kind> kinds, Row row)
{
    if (std::unique_ptr<NativeCursor> cursor = NativeCursor::open(q, kinds)) {
        while (cursor->next())
            row(*cursor);
        return;
    }
    struct Values {
        const CatalogueQuery& q;
        qint32 integer(int column) const { return q.field(column).toInt(); }
        QString text(int column) const { return q.field(column).toString(); }
    };
    for (q.next(); !q.eof(); q.next())
        row(Values{q});
}

} // namespace

CollectionFactsReader::CollectionFactsReader()
{
    m_details = catalogueHasTitleDetails();
    if (!m_details)
        return;
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select max(ID) from ALL_FILMS"));
    q.open();
    m_last = q.eof() || q.field(0).isNull() ? -1 : q.field(0).toInt();
    q.close();
    commit.commit();
}

CollectionFactsReader::~CollectionFactsReader() = default;

bool CollectionFactsReader::atEnd() const
{
    return !m_details || m_next > m_last;
}

bool CollectionFactsReader::readSlice()
{
    if (atEnd())
        return false;
    const int32_t from = m_next;
    const int32_t to = m_last - from < kTitlesPerSlice ? m_last : from + kTitlesPerSlice - 1;
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);

    constexpr Kind kTwo[] = {Kind::Integer, Kind::Integer};
    q.setSql(QStringLiteral("select ALL_FILMS_ID, PROD_YEAR from TITLE_DETAILS "
                            "where ALL_FILMS_ID between :val1 and :val2 and PROD_YEAR is not null"));
    q.bind(0, from);
    q.bind(1, to);
    q.openUnfetched();
    readEach(q, kTwo,
             [this](const auto& row) { m_facts.yearOfTitle.insert(row.integer(0), row.integer(1)); });
    q.close();

    constexpr Kind kThree[] = {Kind::Integer, Kind::Integer, Kind::Integer};
    q.setSql(QStringLiteral("select ALL_FILMS_ID, NAME_ROLE, NAME_ID from TITLE_NAMES "
                            "where ALL_FILMS_ID between :val1 and :val2 and NAME_ROLE in (%1, %2)")
                 .arg(int(NameRole::Director))
                 .arg(int(NameRole::Genre)));
    q.bind(0, from);
    q.bind(1, to);
    q.openUnfetched();
    const size_t directorsBefore = m_facts.directors.size();
    const size_t genresBefore = m_facts.genres.size();
    QList<int32_t> unknown;
    readEach(q, kThree, [&](const auto& row) {
        auto& list = NameRole(row.integer(1)) == NameRole::Director ? m_facts.directors : m_facts.genres;
        const int32_t name = row.integer(2);
        list.push_back({row.integer(0), name});
        if (!m_facts.names.contains(name)) {
            m_facts.names.insert(name, QString());
            unknown << name;
        }
    });
    q.close();

    constexpr Kind kName[] = {Kind::Integer, Kind::Text};
    for (const QString& ids : keyLists({unknown.constData(), size_t(unknown.size())}, kNamesPerRead)) {
        q.setSql(QStringLiteral("select ID, NAME_U from DETAIL_NAMES where ID in (%1)").arg(ids));
        q.openUnfetched();
        readEach(q, kName, [this](const auto& row) { m_facts.names.insert(row.integer(0), row.text(1)); });
        q.close();
    }
    commit.commit();

    // Each range comes after the ones before: sorting its own rows keeps the lists sorted.
    const auto byTitle = [](const CollectionFacts::TitleName& a, const CollectionFacts::TitleName& b) {
        return a.titleId < b.titleId;
    };
    std::stable_sort(m_facts.directors.begin() + static_cast<std::ptrdiff_t>(directorsBefore),
                     m_facts.directors.end(), byTitle);
    std::stable_sort(m_facts.genres.begin() + static_cast<std::ptrdiff_t>(genresBefore), m_facts.genres.end(),
                     byTitle);
    m_next = to + 1;
    return !atEnd();
}
