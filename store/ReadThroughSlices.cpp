#include "ReadThroughSlices.h"

#include "CatalogueDatabase.h"
#include "NativeCursor.h"

namespace {

constexpr int kRowsPerRead = 1024;

// A natural scan of one short column of the table, in the engine: each fetch reads the next
// kRowsPerRead records (fewer at the end) and gives their count, so that a slice costs a few
// fetches instead of a fetch a record. No colons: the driver would take them for placeholders.
QString readThroughBlock(const QString& table, const QString& column)
{
    return QStringLiteral("execute block returns (ROWS_READ integer) as\n"
                          "declare ROW_KEY integer;\n"
                          "begin\n"
                          "  ROWS_READ = 0;\n"
                          "  for select %2 from %1 into ROW_KEY do begin\n"
                          "    ROWS_READ = ROWS_READ + 1;\n"
                          "    if (ROWS_READ = %3) then begin\n"
                          "      suspend;\n"
                          "      ROWS_READ = 0;\n"
                          "    end\n"
                          "  end\n"
                          "  if (ROWS_READ > 0) then suspend;\n"
                          "end")
        .arg(table, column)
        .arg(kRowsPerRead);
}

struct LargeTable {
    QString name;
    QString select;
};

const std::vector<LargeTable>& largeTables()
{
    static const std::vector<LargeTable> each{
        {QStringLiteral("ALL_FILMS"), readThroughBlock(QStringLiteral("ALL_FILMS"), QStringLiteral("ID"))},
        {QStringLiteral("FILM_PROPERTIES"),
         readThroughBlock(QStringLiteral("FILM_PROPERTIES"), QStringLiteral("PROPERTIES_ID"))},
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
    bool waiting = false;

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

    // The count of the next records of the open table read; false after its last.
    bool next(qsizetype& count)
    {
        if (cursor) {
            if (!cursor->next())
                return false;
            count = cursor->integer(0);
            return true;
        }
        if (query.eof())
            return false;
        count = query.field(0).toInt();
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

bool ReadThroughSlices::read()
{
    if (d->atEnd)
        return false;
    try {
        for (;;) {
            d->waiting = !d->open && catalogue().transaction.active();
            if (d->waiting)
                return true;
            if (!d->open)
                d->openTable();
            qsizetype count = 0;
            if (d->next(count)) {
                d->rows += count;
                return true;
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
}

qsizetype ReadThroughSlices::rowsPerRead()
{
    return kRowsPerRead;
}

bool ReadThroughSlices::waiting() const
{
    return d->waiting;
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
