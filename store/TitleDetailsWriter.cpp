#include "TitleDetailsWriter.h"

#include "CatalogueDatabase.h"
#include "NullableValues.h"
#include "TitleSummaries.h"

namespace {

bool hasFields(const TitleDetails& details)
{
    return details.year != 0 || !details.originalTitle.isEmpty() || details.runtimeMinutes != 0 ||
           !details.plot.isEmpty();
}

uint8_t roleBit(NameRole role)
{
    return static_cast<uint8_t>(1U << static_cast<unsigned>(role));
}

} // namespace

TitleDetailsWriter::TitleDetailsWriter(CatalogueQuery& q)
    : m_q(q)
{
    m_q.setSql(QStringLiteral("select ID, NAME_KIND, NAME_KEY from DETAIL_NAMES"));
    m_q.open();
    while (!m_q.eof()) {
        m_names.insert({m_q.field(1).toInt(), m_q.field(2).toString()}, m_q.field(0).toInt());
        m_q.next();
    }
    m_q.close();
}

void TitleDetailsWriter::add(int32_t titleId, const TitleDetails& details)
{
    checkDetailValues(details);
    if (hasFields(details)) {
        m_q.setSql(QStringLiteral("insert into TITLE_DETAILS (ALL_FILMS_ID, PROD_YEAR, ORIGINAL_TITLE_U, "
                                  "RUNTIME_MIN, PLOT_U) values (:val1, :val2, :val3, :val4, :val5)"));
        m_q.bind(0, titleId);
        m_q.bind(1, orNull(details.year));
        m_q.bind(2, orNull(details.originalTitle));
        m_q.bind(3, orNull(details.runtimeMinutes));
        m_q.bind(4, orNull(details.plot));
        m_q.execute();
    }
    TitleDetails stored = details;
    for (const NameRole role : kNameRoles) {
        stored.names[role] = cleanDetailNames(details.namesOf(role));
        addNames(titleId, role, stored.names[role]);
    }
    writeTitleSummary(m_q, titleId, stored);
}

void TitleDetailsWriter::fill(int32_t titleId, const TitleDetails& details, Present& present)
{
    checkDetailValues(details);
    if (hasFields(details)) {
        if (present.row) {
            m_q.setSql(
                QStringLiteral("update TITLE_DETAILS set PROD_YEAR=coalesce(nullif(PROD_YEAR, 0), :val1), "
                               "ORIGINAL_TITLE_U=coalesce(nullif(ORIGINAL_TITLE_U, ''), :val2), "
                               "RUNTIME_MIN=coalesce(nullif(RUNTIME_MIN, 0), :val3), "
                               "PLOT_U=coalesce(nullif(PLOT_U, ''), :val4) "
                               "where ALL_FILMS_ID=:val5"));
            m_q.bind(0, orNull(details.year));
            m_q.bind(1, orNull(details.originalTitle));
            m_q.bind(2, orNull(details.runtimeMinutes));
            m_q.bind(3, orNull(details.plot));
            m_q.bind(4, titleId);
            m_q.execute();
        } else {
            TitleDetails fields = details;
            fields.names.clear();
            add(titleId, fields);
            present.row = true;
        }
    }
    for (const NameRole role : kNameRoles) {
        if ((present.roles & roleBit(role)) != 0)
            continue;
        const QStringList names = cleanDetailNames(details.namesOf(role));
        if (names.isEmpty())
            continue;
        addNames(titleId, role, names);
        present.roles |= roleBit(role);
    }
    // What the grids show is made again from all the title now has.
    writeTitleSummary(m_q, titleId, readTitleDetails(titleId));
}

void TitleDetailsWriter::addCover(int32_t titleId, const QByteArray& cover, const QByteArray& thumbnail)
{
    m_q.setSql(QStringLiteral(
        "update or insert into TITLE_COVERS (ALL_FILMS_ID, COVER, THUMBNAIL) values (:val1, :val2, :val3) "
        "matching (ALL_FILMS_ID)"));
    m_q.bind(0, titleId);
    m_q.bind(1, cover);
    m_q.bind(2, thumbnail);
    m_q.execute();
}

void TitleDetailsWriter::addNames(int32_t titleId, NameRole role, const QStringList& names)
{
    const QStringList clean = cleanDetailNames(names);
    for (qsizetype position = 0; position < clean.size(); ++position) {
        const int32_t id = nameId(nameKindOf(role), clean[position]);
        m_q.setSql(QStringLiteral("insert into TITLE_NAMES (ALL_FILMS_ID, NAME_ROLE, NAME_ORDER, NAME_ID) "
                                  "values (:val1, :val2, :val3, :val4)"));
        m_q.bind(0, titleId);
        m_q.bind(1, int(role));
        m_q.bind(2, int(position));
        m_q.bind(3, id);
        m_q.execute();
    }
}

int32_t TitleDetailsWriter::nameId(NameKind kind, const QString& name)
{
    const QString key = detailNameKey(name);
    const auto found = m_names.constFind({int(kind), key});
    if (found != m_names.constEnd())
        return *found;
    m_q.setSql(QStringLiteral("insert into DETAIL_NAMES (ID, NAME_KIND, NAME_U, NAME_KEY) "
                              "values (gen_id(DETAIL_NAME_ID_GEN, 1), :val1, :val2, :val3) returning ID"));
    m_q.bind(0, int(kind));
    m_q.bind(1, name);
    m_q.bind(2, key);
    m_q.open();
    const int32_t id = m_q.field(0).toInt();
    m_q.close();
    m_names.insert({int(kind), key}, id);
    return id;
}
