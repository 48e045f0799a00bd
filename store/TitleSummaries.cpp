#include "TitleSummaries.h"

#include "CatalogueDatabase.h"
#include "CatalogueSteps.h"
#include "EngineStatus.h"
#include "KeyLists.h"
#include "NativeCursor.h"
#include "NullableValues.h"
#include "TransactionGuard.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The step that fills the summaries (see CatalogueSteps.cpp).
constexpr int kSummariesStep = 5;

TitleSummary summaryOf(CatalogueQuery& q, int first)
{
    TitleSummary summary;
    summary.year = q.field(first).toInt();
    summary.originalTitle = q.field(first + 1).toString();
    summary.runtimeMinutes = q.field(first + 2).toInt();
    summary.directors = q.field(first + 3).toString();
    summary.genres = q.field(first + 4).toString();
    summary.countries = q.field(first + 5).toString();
    return summary;
}

constexpr auto kSummaryColumns =
    "PROD_YEAR, ORIGINAL_TITLE_U, RUNTIME_MIN, DIRECTORS_U, GENRES_U, COUNTRIES_U";

} // namespace

bool catalogueHasTitleSummaries()
{
    return catalogueHasStep(kSummariesStep);
}

QString joinedNames(const QStringList& names, int length)
{
    QString joined;
    for (const QString& name : names) {
        const qsizetype grown =
            joined.size() + (joined.isEmpty() ? 0 : kSummarySeparator.size()) + name.size();
        if (grown > length)
            break;
        if (!joined.isEmpty())
            joined += kSummarySeparator;
        joined += name;
    }
    return joined;
}

void writeTitleSummary(CatalogueQuery& q, int32_t titleId, const TitleDetails& details)
{
    if (!catalogueHasTitleSummaries())
        return;
    const QString directors = joinedNames(details.namesOf(NameRole::Director), kSummaryDirectorsLength);
    const QString genres = joinedNames(details.namesOf(NameRole::Genre), kSummaryListLength);
    const QString countries = joinedNames(details.namesOf(NameRole::Country), kSummaryListLength);
    if (details.year == 0 && details.originalTitle.isEmpty() && details.runtimeMinutes == 0 &&
        directors.isEmpty() && genres.isEmpty() && countries.isEmpty()) {
        q.setSql(QStringLiteral("delete from TITLE_SUMMARIES where ALL_FILMS_ID=:val1"));
        q.bind(0, titleId);
        q.execute();
        return;
    }
    q.setSql(
        QStringLiteral("update or insert into TITLE_SUMMARIES (ALL_FILMS_ID, %1) "
                       "values (:val1, :val2, :val3, :val4, :val5, :val6, :val7) matching (ALL_FILMS_ID)")
            .arg(QLatin1String(kSummaryColumns)));
    q.bind(0, titleId);
    q.bind(1, orNull(details.year));
    q.bind(2, orNull(details.originalTitle));
    q.bind(3, orNull(details.runtimeMinutes));
    q.bind(4, orNull(directors));
    q.bind(5, orNull(genres));
    q.bind(6, orNull(countries));
    q.execute();
}

QByteArray summaryNamesStatement(const QByteArray& titleCondition)
{
    // One pass over the links in order; a list stops at the first name that does not fit, as
    // joinedNames does.
    const QByteArray directors = QByteArray::number(kSummaryDirectorsLength);
    const QByteArray list = QByteArray::number(kSummaryListLength);
    const QByteArray condition = titleCondition.isEmpty() ? QByteArray() : " and " + titleCondition;
    return "execute block as\n"
           "declare t integer;\n"
           "declare r smallint;\n"
           "declare nm varchar(200);\n"
           "declare cur integer = -1;\n"
           "declare d varchar(" +
           directors +
           ") = '';\n"
           "declare g varchar(" +
           list +
           ") = '';\n"
           "declare c varchar(" +
           list +
           ") = '';\n"
           "declare df smallint = 0;\n"
           "declare gf smallint = 0;\n"
           "declare cf smallint = 0;\n"
           "begin\n"
           "  for select x.ALL_FILMS_ID, x.NAME_ROLE, n.NAME_U from TITLE_NAMES x\n"
           "      join DETAIL_NAMES n on n.ID = x.NAME_ID\n"
           "      where x.NAME_ROLE in (1, 4, 5)" +
           condition +
           "\n"
           "      order by x.ALL_FILMS_ID, x.NAME_ROLE, x.NAME_ORDER into :t, :r, :nm do\n"
           "  begin\n"
           "    if (t <> cur) then begin\n"
           "      if (cur >= 0) then\n"
           "        update or insert into TITLE_SUMMARIES (ALL_FILMS_ID, DIRECTORS_U, GENRES_U, "
           "COUNTRIES_U)\n"
           "          values (:cur, nullif(:d, ''), nullif(:g, ''), nullif(:c, '')) matching "
           "(ALL_FILMS_ID);\n"
           "      cur = t; d = ''; g = ''; c = ''; df = 0; gf = 0; cf = 0;\n"
           "    end\n"
           "    if (r = 1 and df = 0) then\n"
           "      if (char_length(d) + iif(d = '', 0, 2) + char_length(nm) <= " +
           directors +
           ") then\n"
           "        d = iif(d = '', nm, d || ', ' || nm); else df = 1;\n"
           "    if (r = 4 and gf = 0) then\n"
           "      if (char_length(g) + iif(g = '', 0, 2) + char_length(nm) <= " +
           list +
           ") then\n"
           "        g = iif(g = '', nm, g || ', ' || nm); else gf = 1;\n"
           "    if (r = 5 and cf = 0) then\n"
           "      if (char_length(c) + iif(c = '', 0, 2) + char_length(nm) <= " +
           list +
           ") then\n"
           "        c = iif(c = '', nm, c || ', ' || nm); else cf = 1;\n"
           "  end\n"
           "  if (cur >= 0) then\n"
           "    update or insert into TITLE_SUMMARIES (ALL_FILMS_ID, DIRECTORS_U, GENRES_U, COUNTRIES_U)\n"
           "      values (:cur, nullif(:d, ''), nullif(:g, ''), nullif(:c, '')) matching (ALL_FILMS_ID);\n"
           "end";
}

void rewriteSummaryNamesOfName(int32_t nameId)
{
    if (!catalogueHasTitleSummaries())
        return;
    Catalogue& c = catalogue();
    c.query.close();
    c.database.noteWrite();
    QSqlQuery block(c.database.handle());
    // Unprepared, so that the block's colons stay as they are; the id is a number.
    const QByteArray condition = "x.ALL_FILMS_ID in (select ALL_FILMS_ID from TITLE_NAMES where NAME_ID = " +
                                 QByteArray::number(nameId) + ")";
    if (!block.exec(QString::fromUtf8(summaryNamesStatement(condition)))) {
        const QSqlError error = block.lastError();
        const QString text = error.databaseText().trimmed();
        throw engineError(text.isEmpty() ? error.text() : text);
    }
}

QList<std::pair<int32_t, TitleSummary>> readTitleSummariesAfter(int32_t afterTitleId, int maxRows)
{
    QList<std::pair<int32_t, TitleSummary>> summaries;
    if (!catalogueHasTitleSummaries())
        return summaries;
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    q.setSql(
        QStringLiteral("select first %1 ALL_FILMS_ID, %2 from TITLE_SUMMARIES where ALL_FILMS_ID > :val1 "
                       "order by ALL_FILMS_ID")
            .arg(maxRows)
            .arg(QLatin1String(kSummaryColumns)));
    q.bind(0, afterTitleId);
    summaries.reserve(maxRows);
    // Straight from the engine where the driver allows: a grid reads every summary so.
    using Kind = NativeCursor::Kind;
    static constexpr Kind kKinds[] = {Kind::Integer, Kind::Integer, Kind::Text, Kind::Integer,
                                      Kind::Text,    Kind::Text,    Kind::Text};
    q.openUnfetched();
    if (std::unique_ptr<NativeCursor> cursor = NativeCursor::open(q, kKinds)) {
        while (cursor->next()) {
            TitleSummary summary;
            summary.year = cursor->integer(1);
            summary.originalTitle = cursor->text(2);
            summary.runtimeMinutes = cursor->integer(3);
            summary.directors = cursor->text(4);
            summary.genres = cursor->text(5);
            summary.countries = cursor->text(6);
            summaries.emplace_back(cursor->integer(0), std::move(summary));
        }
        cursor.reset();
        q.close();
        return summaries;
    }
    q.close();
    q.open();
    while (!q.eof()) {
        summaries.emplace_back(q.field(0).toInt(), summaryOf(q, 1));
        q.next();
    }
    q.close();
    return summaries;
}

QHash<int32_t, TitleSummary> readTitleSummariesOf(const QList<int32_t>& titleIds)
{
    QHash<int32_t, TitleSummary> summaries;
    if (titleIds.isEmpty() || !catalogueHasTitleSummaries())
        return summaries;
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    for (const QString& keys : keyLists(titleIds, 200)) {
        q.setSql(QStringLiteral("select ALL_FILMS_ID, %1 from TITLE_SUMMARIES where ALL_FILMS_ID in (%2)")
                     .arg(QLatin1String(kSummaryColumns), keys));
        q.open();
        while (!q.eof()) {
            summaries.insert(q.field(0).toInt(), summaryOf(q, 1));
            q.next();
        }
        q.close();
    }
    return summaries;
}
