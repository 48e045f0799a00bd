#include "store/NativeCursor.h"
#include "core/CatalogueError.h"
#include "store/FilmOperations.h"
#include "store/TransactionGuard.h"
#include "tests/support/CatalogueFixture.h"

using Kind = NativeCursor::Kind;

class NativeCursorTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
        addFilm(u"Сталкер"_qs);
        addFilm(u"Solaris"_qs);
    }

    // Hands out the catalogue's one shared query, so a second call replaces the first select, and
    // the caller has to close it. It is opened unfetched so that the cursor starts at the first
    // row.
    static CatalogueQuery& select(const QString& sql)
    {
        CatalogueQuery& q = catalogue().query;
        q.setSql(sql);
        q.openUnfetched();
        return q;
    }

    static const inline QString kFilms =
        u"select p.PROPERTIES_ID, f.NAME_U, p.ADD_DATE from FILM_PROPERTIES p, ALL_FILMS f "
        "where p.ALL_FILMS_ID=f.ID order by p.PROPERTIES_ID"_qs;
};

TEST_F(NativeCursorTest, ReadsASelectOfTheExpectedColumns)
{
    ScopedCommit commit(catalogue().transaction);
    CatalogueQuery& q = select(kFilms);
    // One kind for each selected column, in the order of the select.
    const Kind kinds[] = {Kind::Integer, Kind::Text, Kind::DateTime};
    QString refusal;
    const auto cursor = NativeCursor::open(q, kinds, &refusal);
    ASSERT_TRUE(cursor) << refusal.toStdString();
    QStringList names;
    while (cursor->next()) {
        names << cursor->text(1);
        EXPECT_FALSE(cursor->isNull(0));
    }
    EXPECT_EQ(names, (QStringList{u"Сталкер"_qs, u"Solaris"_qs}));
    // Asking again after the end must still answer false.
    EXPECT_FALSE(cursor->next());
    q.close();
}

// Whatever the reader would misread is refused before the first fetch, and the query can then
// still be read through the driver from its first row.
TEST_F(NativeCursorTest, RefusesWhatItWouldMisread)
{
    const struct {
        const char* what;
        // A vector, because the cases differ in how many kinds they pass.
        std::vector<Kind> kinds;
    } cases[] = {
        {"a column too few", {Kind::Integer, Kind::Text}},
        {"a column too many", {Kind::Integer, Kind::Text, Kind::DateTime, Kind::Integer}},
        {"a text read as an integer", {Kind::Integer, Kind::Integer, Kind::DateTime}},
        {"an integer read as a date", {Kind::DateTime, Kind::Text, Kind::DateTime}},
        {"a date read as a text", {Kind::Integer, Kind::Text, Kind::Text}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedCommit commit(catalogue().transaction);
        CatalogueQuery& q = select(kFilms);
        QString refusal;
        EXPECT_FALSE(NativeCursor::open(q, c.kinds, &refusal));
        EXPECT_FALSE(refusal.isEmpty());
        q.next();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.field(1).toString(), u"Сталкер"_qs);
        q.close();
    }
}

TEST_F(NativeCursorTest, RefusesAStatementThatIsNoOpenSelect)
{
    const Kind kinds[] = {Kind::Integer};
    ScopedCommit commit(catalogue().transaction);
    CatalogueQuery& q = catalogue().query;
    q.setSql(u"update FILM_PROPERTIES set MARKER=1 where PROPERTIES_ID=2"_qs);
    q.execute();
    QString refusal;
    EXPECT_FALSE(NativeCursor::open(q, kinds, &refusal));
    EXPECT_TRUE(refusal.contains(u"not a select"_qs)) << refusal.toStdString();
    // Once closed, the query has no statement to read, so open must refuse again; here any reason
    // will do.
    q.close();
    EXPECT_FALSE(NativeCursor::open(q, kinds, &refusal));
    EXPECT_FALSE(refusal.isEmpty());
}
