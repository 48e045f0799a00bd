#include "ReadThroughSlices.h"

#include "CatalogueDatabase.h"
#include "NativeCursor.h"

namespace {

// One short column per table: every record is read, little is copied.
struct LargeTable {
    QString name;
    QString select;
};

const std::vector<LargeTable>& largeTables()
{
    static const std::vector<LargeTable> each{
        {QStringLiteral("ALL_FILMS"), QStringLiteral("select ID from ALL_FILMS")},
        {QStringLiteral("FILM_PROPERTIES"), QStringLiteral("select PROPERTIES_ID from FILM_PROPERTIES")},
    };
    return each;
}

constexpr NativeCursor::Kind kColumn[] = {NativeCursor::Kind::Integer};

} // namespace

struct ReadThroughSlices::Private {
    explicit Private(CatalogueDatabase& database)
        : database(database)
        , query(database)
    {
    }
    CatalogueDatabase& database;
    CatalogueQuery query;
    std::unique_ptr<NativeCursor> cursor;
    size_t table = 0;
    qsizetype rows = 0;
    bool open = false;
    bool atEnd = false;
    bool closed = false;

    void openTable()
    {
        // Outside the main transaction the driver gives the select a transaction of its own,
        // which lives as long as the select.
        query.setSql(largeTables()[table].select);
        query.openUnfetched();
        open = true;
        database.keepOpenReader(this, [this] {
            open = false;
            closeTable();
            atEnd = true;
            closed = true;
        });
        cursor = NativeCursor::open(query, kColumn);
        if (!cursor)
            query.next(); // the query's reading positions on the first row
    }

    void closeTable()
    {
        cursor.reset();
        query.close();
        if (open)
            database.dropOpenReader(this);
        open = false;
    }

    // The next row of the open table; false after its last.
    bool next()
    {
        if (cursor)
            return cursor->next();
        if (query.eof())
            return false;
        query.next();
        return true;
    }
};

ReadThroughSlices::ReadThroughSlices()
    : d(std::make_unique<Private>(catalogue().database))
{
}

ReadThroughSlices::~ReadThroughSlices()
{
    d->closeTable();
}

const QStringList& ReadThroughSlices::tables()
{
    static const QStringList names = [] {
        QStringList each;
        for (const LargeTable& table : largeTables())
            each << table.name;
        return each;
    }();
    return names;
}

bool ReadThroughSlices::read(qsizetype maxRows)
{
    if (d->atEnd)
        return false;
    try {
        for (qsizetype i = 0; i < maxRows; ++i) {
            if (!d->open) {
                if (catalogue().transaction.active())
                    return true;
                d->openTable();
            }
            if (d->next()) {
                ++d->rows;
                continue;
            }
            d->closeTable();
            if (++d->table == largeTables().size()) {
                d->atEnd = true;
                return false;
            }
        }
    } catch (...) {
        d->closeTable();
        d->atEnd = true;
        throw;
    }
    return true;
}

bool ReadThroughSlices::atEnd() const
{
    return d->atEnd;
}

bool ReadThroughSlices::closed() const
{
    return d->closed;
}

qsizetype ReadThroughSlices::rowsRead() const
{
    return d->rows;
}
