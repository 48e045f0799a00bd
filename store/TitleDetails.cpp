#include "TitleDetails.h"

#include "CatalogueDatabase.h"
#include "CatalogueSteps.h"
#include "FilmListChanges.h"
#include "KeyLists.h"
#include "NullableValues.h"
#include "TitleSummaries.h"
#include "TransactionGuard.h"
#include "core/CatalogueError.h"
#include "core/ReplaceableTexts.h"

#include <QDate>
#include <QSet>

namespace {

// The step that brings the tables (see CatalogueSteps.cpp).
constexpr int kDetailsStep = 3;

void requireDetails()
{
    if (!catalogueHasTitleDetails())
        throw CatalogueError(Txt(TextId::ErrDetailsReadOnly));
}

// The id of the stored name, made when there is none.
int32_t nameId(CatalogueQuery& q, NameKind kind, const QString& name)
{
    q.setSql(QStringLiteral("select ID from DETAIL_NAMES where NAME_KIND=:val1 and NAME_KEY=:val2"));
    q.bind(0, int(kind));
    q.bind(1, detailNameKey(name));
    q.open();
    if (!q.eof()) {
        const int32_t id = q.field(0).toInt();
        q.close();
        return id;
    }
    q.close();
    q.setSql(QStringLiteral("insert into DETAIL_NAMES (ID, NAME_KIND, NAME_U, NAME_KEY) "
                            "values (gen_id(DETAIL_NAME_ID_GEN, 1), :val1, :val2, :val3) returning ID"));
    q.bind(0, int(kind));
    q.bind(1, name);
    q.bind(2, detailNameKey(name));
    q.open();
    const int32_t id = q.field(0).toInt();
    q.close();
    return id;
}

QList<int32_t> linkedNameIds(CatalogueQuery& q, int32_t titleId)
{
    QList<int32_t> ids;
    q.setSql(QStringLiteral("select NAME_ID from TITLE_NAMES where ALL_FILMS_ID=:val1"));
    q.bind(0, titleId);
    q.open();
    while (!q.eof()) {
        ids << q.field(0).toInt();
        q.next();
    }
    q.close();
    return ids;
}

// Names no title uses any more go, so that completion offers only what is in use.
void dropUnusedNames(CatalogueQuery& q, const QList<int32_t>& ids)
{
    for (const int32_t id : QSet<int32_t>(ids.begin(), ids.end())) {
        q.setSql(QStringLiteral("delete from DETAIL_NAMES n where n.ID=:val1 and not exists "
                                "(select 1 from TITLE_NAMES t where t.NAME_ID=n.ID)"));
        q.bind(0, id);
        q.execute();
    }
}

void writeDetails(CatalogueQuery& q, int32_t titleId, const TitleDetails& details)
{
    checkDetailValues(details);
    QHash<NameRole, QStringList> names;
    for (const NameRole role : kNameRoles)
        names.insert(role, cleanDetailNames(details.namesOf(role)));

    if (details.year == 0 && details.originalTitle.isEmpty() && details.runtimeMinutes == 0 &&
        details.plot.isEmpty()) {
        q.setSql(QStringLiteral("delete from TITLE_DETAILS where ALL_FILMS_ID=:val1"));
        q.bind(0, titleId);
        q.execute();
    } else {
        q.setSql(QStringLiteral("update or insert into TITLE_DETAILS "
                                "(ALL_FILMS_ID, PROD_YEAR, ORIGINAL_TITLE_U, RUNTIME_MIN, PLOT_U) "
                                "values (:val1, :val2, :val3, :val4, :val5) matching (ALL_FILMS_ID)"));
        q.bind(0, titleId);
        q.bind(1, orNull(details.year));
        q.bind(2, orNull(details.originalTitle));
        q.bind(3, orNull(details.runtimeMinutes));
        q.bind(4, orNull(details.plot));
        q.execute();
    }

    const QList<int32_t> before = linkedNameIds(q, titleId);
    q.setSql(QStringLiteral("delete from TITLE_NAMES where ALL_FILMS_ID=:val1"));
    q.bind(0, titleId);
    q.execute();
    for (const NameRole role : kNameRoles) {
        const QStringList& list = names[role];
        for (qsizetype position = 0; position < list.size(); ++position) {
            const int32_t id = nameId(q, nameKindOf(role), list[position]);
            q.setSql(QStringLiteral("insert into TITLE_NAMES (ALL_FILMS_ID, NAME_ROLE, NAME_ORDER, NAME_ID) "
                                    "values (:val1, :val2, :val3, :val4)"));
            q.bind(0, titleId);
            q.bind(1, int(role));
            q.bind(2, int(position));
            q.bind(3, id);
            q.execute();
        }
    }
    dropUnusedNames(q, before);
    TitleDetails cleaned = details;
    cleaned.names = names;
    writeTitleSummary(q, titleId, cleaned);
}

TitleDetails readDetails(CatalogueQuery& q, int32_t titleId)
{
    TitleDetails details;
    q.setSql(QStringLiteral("select PROD_YEAR, ORIGINAL_TITLE_U, RUNTIME_MIN, PLOT_U from TITLE_DETAILS "
                            "where ALL_FILMS_ID=:val1"));
    q.bind(0, titleId);
    q.open();
    if (!q.eof()) {
        details.year = q.field(0).toInt();
        details.originalTitle = q.field(1).toString();
        details.runtimeMinutes = q.field(2).toInt();
        details.plot = q.field(3).toString();
    }
    q.close();
    q.setSql(QStringLiteral(
        "select t.NAME_ROLE, n.NAME_U from TITLE_NAMES t join DETAIL_NAMES n on n.ID=t.NAME_ID "
        "where t.ALL_FILMS_ID=:val1 order by t.NAME_ROLE, t.NAME_ORDER"));
    q.bind(0, titleId);
    q.open();
    while (!q.eof()) {
        details.names[NameRole(q.field(0).toInt())] << q.field(1).toString();
        q.next();
    }
    q.close();
    return details;
}

} // namespace

QString detailNameKey(const QString& name)
{
    return name.simplified().toCaseFolded();
}

QStringList cleanDetailNames(const QStringList& names)
{
    QStringList clean;
    QSet<QString> seen;
    for (const QString& name : names) {
        const QString simple = name.simplified();
        if (simple.isEmpty() || seen.contains(detailNameKey(simple)))
            continue;
        if (simple.size() > kMaxNameLength)
            throw CatalogueError(formatText(Txt(TextId::ErrDetailNameLong),
                                            {QString::number(kMaxNameLength), simple.left(40)}));
        seen.insert(detailNameKey(simple));
        clean << simple;
    }
    return clean;
}

void checkDetailValues(const TitleDetails& details)
{
    if (details.year != 0 && (details.year < kMinYear || details.year > maxYear()))
        throw CatalogueError(
            formatText(Txt(TextId::ErrDetailYear), {QString::number(details.year), QString::number(kMinYear),
                                                    QString::number(maxYear())}));
    if (details.runtimeMinutes < 0 || details.runtimeMinutes > kMaxRuntimeMinutes)
        throw CatalogueError(
            formatText(Txt(TextId::ErrDetailRuntime),
                       {QString::number(details.runtimeMinutes), QString::number(kMaxRuntimeMinutes)}));
    if (details.originalTitle.size() > kMaxOriginalTitleLength)
        throw CatalogueError(
            formatTxt(TextId::ErrDetailOriginalTitleLong, QString::number(kMaxOriginalTitleLength)));
    if (details.plot.size() > kMaxPlotLength)
        throw CatalogueError(formatTxt(TextId::ErrDetailPlotLong, QString::number(kMaxPlotLength)));
}

NameKind nameKindOf(NameRole role)
{
    switch (role) {
    case NameRole::Genre:
        return NameKind::Genre;
    case NameRole::Country:
        return NameKind::Country;
    case NameRole::Director:
    case NameRole::Cast:
    case NameRole::Writer:
        break;
    }
    return NameKind::Person;
}

int maxYear()
{
    return QDate::currentDate().year() + 1;
}

bool TitleDetails::isEmpty() const
{
    if (year != 0 || !originalTitle.isEmpty() || runtimeMinutes != 0 || !plot.isEmpty())
        return false;
    for (const QStringList& list : names)
        if (!list.isEmpty())
            return false;
    return true;
}

bool catalogueHasTitleDetails()
{
    return catalogueHasStep(kDetailsStep);
}

TitleDetails readTitleDetails(int32_t titleId)
{
    if (!catalogueHasTitleDetails())
        return {};
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    TitleDetails details = readDetails(c.query, titleId);
    commit.commit();
    return details;
}

void saveTitleDetails(int32_t titleId, const TitleDetails& details)
{
    requireDetails();
    Catalogue& c = catalogue();
    ScopedRollback work(c.transaction);
    writeDetails(c.query, titleId, details);
    noteFilmListChange();
    work.commit();
}

void applyTitleDetailsChange(const QList<int32_t>& titleIds, const TitleDetailsChange& change)
{
    requireDetails();
    Catalogue& c = catalogue();
    ScopedRollback work(c.transaction);
    for (const int32_t id : titleIds) {
        TitleDetails details = readDetails(c.query, id);
        if (change.year)
            details.year = *change.year;
        if (change.originalTitle)
            details.originalTitle = *change.originalTitle;
        if (change.runtimeMinutes)
            details.runtimeMinutes = *change.runtimeMinutes;
        if (change.plot)
            details.plot = *change.plot;
        for (auto it = change.names.begin(); it != change.names.end(); ++it)
            details.names[it.key()] = it.value();
        writeDetails(c.query, id, details);
    }
    noteFilmListChange();
    work.commit();
}

QHash<int32_t, TitleSummary> readTitleSummaries()
{
    QHash<int32_t, TitleSummary> summaries;
    constexpr int kSlice = 5000;
    for (int32_t after = 0;;) {
        const QList<std::pair<int32_t, TitleSummary>> slice = readTitleSummariesAfter(after, kSlice);
        for (const auto& [id, summary] : slice)
            summaries.insert(id, summary);
        if (slice.size() < kSlice)
            return summaries;
        after = slice.back().first;
    }
}

QStringList storedNames(NameKind kind)
{
    QStringList names;
    if (!catalogueHasTitleDetails())
        return names;
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select NAME_U from DETAIL_NAMES n where NAME_KIND=:val1 and exists "
                            "(select 1 from TITLE_NAMES t where t.NAME_ID=n.ID)"));
    q.bind(0, int(kind));
    q.open();
    while (!q.eof()) {
        names << q.field(0).toString();
        q.next();
    }
    q.close();
    commit.commit();
    names.sort(Qt::CaseInsensitive);
    return names;
}

bool renameStoredName(NameKind kind, const QString& from, const QString& to)
{
    requireDetails();
    const QStringList target = cleanDetailNames({to});
    if (target.isEmpty())
        throw CatalogueError(Txt(TextId::ErrDetailNameEmpty));
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedRollback work(c.transaction);
    q.setSql(QStringLiteral("select ID from DETAIL_NAMES where NAME_KIND=:val1 and NAME_KEY=:val2"));
    q.bind(0, int(kind));
    q.bind(1, detailNameKey(from));
    q.open();
    if (q.eof()) {
        q.close();
        return false;
    }
    const int32_t old = q.field(0).toInt();
    q.close();
    q.setSql(
        QStringLiteral("select ID from DETAIL_NAMES where NAME_KIND=:val1 and NAME_KEY=:val2 and ID<>:val3"));
    q.bind(0, int(kind));
    q.bind(1, detailNameKey(target[0]));
    q.bind(2, old);
    q.open();
    const std::optional<int32_t> existing =
        q.eof() ? std::nullopt : std::optional<int32_t>(q.field(0).toInt());
    q.close();
    if (existing) {
        // A title that has both keeps the one already in its list.
        q.setSql(
            QStringLiteral("delete from TITLE_NAMES a where a.NAME_ID=:val1 and exists (select 1 from "
                           "TITLE_NAMES b where b.ALL_FILMS_ID=a.ALL_FILMS_ID and b.NAME_ROLE=a.NAME_ROLE "
                           "and b.NAME_ID=:val2)"));
        q.bind(0, old);
        q.bind(1, *existing);
        q.execute();
        q.setSql(QStringLiteral("update TITLE_NAMES set NAME_ID=:val1 where NAME_ID=:val2"));
        q.bind(0, *existing);
        q.bind(1, old);
        q.execute();
        q.setSql(QStringLiteral("delete from DETAIL_NAMES where ID=:val1"));
        q.bind(0, old);
        q.execute();
        q.setSql(QStringLiteral("update DETAIL_NAMES set NAME_U=:val1 where ID=:val2"));
        q.bind(0, target[0]);
        q.bind(1, *existing);
        q.execute();
    } else {
        q.setSql(QStringLiteral("update DETAIL_NAMES set NAME_U=:val1, NAME_KEY=:val2 where ID=:val3"));
        q.bind(0, target[0]);
        q.bind(1, detailNameKey(target[0]));
        q.bind(2, old);
        q.execute();
    }
    rewriteSummaryNamesOfName(existing.value_or(old));
    noteFilmListChange();
    work.commit();
    return true;
}

QByteArray readTitleCover(int32_t titleId)
{
    if (!catalogueHasTitleDetails())
        return {};
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select COVER from TITLE_COVERS where ALL_FILMS_ID=:val1"));
    q.bind(0, titleId);
    q.open();
    const QByteArray cover = q.eof() ? QByteArray() : q.field(0).toByteArray();
    q.close();
    commit.commit();
    return cover;
}

QByteArray readTitleThumbnail(int32_t titleId)
{
    return readTitleThumbnails({titleId}).value(titleId);
}

QHash<int32_t, QByteArray> readTitleThumbnails(const QList<int32_t>& titleIds)
{
    QHash<int32_t, QByteArray> thumbnails;
    if (!catalogueHasTitleDetails() || titleIds.isEmpty())
        return thumbnails;
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    // In groups, each a look-up by key.
    for (const QString& ids : keyLists({titleIds.constData(), size_t(titleIds.size())}, 64)) {
        q.setSql(QStringLiteral("select ALL_FILMS_ID, THUMBNAIL from TITLE_COVERS where ALL_FILMS_ID in (%1)")
                     .arg(ids));
        q.open();
        while (!q.eof()) {
            thumbnails.insert(q.field(0).toInt(), q.field(1).toByteArray());
            q.next();
        }
        q.close();
    }
    commit.commit();
    return thumbnails;
}

void saveTitleCover(int32_t titleId, const QByteArray& cover, const QByteArray& thumbnail)
{
    requireDetails();
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedRollback work(c.transaction);
    q.setSql(QStringLiteral("update or insert into TITLE_COVERS (ALL_FILMS_ID, COVER, THUMBNAIL) "
                            "values (:val1, :val2, :val3) matching (ALL_FILMS_ID)"));
    q.bind(0, titleId);
    q.bind(1, cover);
    q.bind(2, thumbnail);
    q.execute();
    work.commit();
}

void removeTitleCover(int32_t titleId)
{
    requireDetails();
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedRollback work(c.transaction);
    q.setSql(QStringLiteral("delete from TITLE_COVERS where ALL_FILMS_ID=:val1"));
    q.bind(0, titleId);
    q.execute();
    work.commit();
}
