#include "NativeCursor.h"

#include "CatalogueDatabase.h"
#include "EngineStatus.h"
#include "core/CatalogueError.h"

#include <QSqlResult>

#include <ibase.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// ISC_TIMESTAMP counts days from 17 November 1858; the platform date-time from 30 December 1899.
constexpr int kEpochShift = 15018;
// The time part of an ISC_TIMESTAMP counts ten-thousandths of a second, 864,000,000 to a day, so
// noon is 432,000,000 units and divides to 0.5.
constexpr double kTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;

} // namespace

// The descriptor points into the vectors beside it: sqlda into sqldaBuffer, and each bound column
// into values and nulls. None of them may be resized once open() has bound the columns. The handle
// is a copy that is not freed here, so the query must keep its statement open for as long as rows
// are fetched.
struct NativeCursor::Private {
    isc_stmt_handle handle = 0;
    std::vector<char> sqldaBuffer;
    XSQLDA* sqlda = nullptr;
    std::vector<std::vector<char>> values;
    std::vector<short> nulls;
    // Set when the engine reports the end, so that later calls of next() return false without
    // fetching from a finished cursor.
    bool atEnd = false;

    const XSQLVAR& var(int column) const { return sqlda->sqlvar[column]; }
};

namespace {

bool refuse(QString* refusal, const QString& reason)
{
    if (refusal)
        *refusal = reason;
    return false;
}

bool holdsKind(const XSQLVAR& v, NativeCursor::Kind kind)
{
    // The lowest bit of sqltype only says that the column may be NULL; the type is in the other
    // bits.
    const int type = v.sqltype & ~1;
    switch (kind) {
    case NativeCursor::Kind::Integer:
        // A scaled number is also stored as an integer: 12.34 with scale -2 arrives as 1234. Such
        // columns are turned down, because integer() would return the unscaled 1234.
        return (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) && v.sqlscale == 0;
    case NativeCursor::Kind::Text:
        return type == SQL_VARYING || type == SQL_TEXT;
    case NativeCursor::Kind::DateTime:
        return type == SQL_TIMESTAMP;
    }
    return false;
}

// The handle the driver hands out, when it is a statement handle at all.
bool takeHandle(const CatalogueQuery& query, isc_stmt_handle& handle, QString* refusal)
{
    const QVariant value = query.resultHandle();
    if (!value.isValid() || !value.constData())
        return refuse(refusal, QStringLiteral("the query holds no open statement"));
    // The exact type must match before the bytes are copied below, or the copy could read a
    // different kind of handle or the wrong number of bytes.
    if (value.metaType() != QMetaType::fromType<isc_stmt_handle>())
        return refuse(refusal, QStringLiteral("the driver's handle is a %1, not a statement handle")
                                   .arg(QLatin1String(value.metaType().name())));
    std::memcpy(&handle, value.constData(), sizeof handle);
    if (handle == 0)
        return refuse(refusal, QStringLiteral("the statement handle is empty"));
    return true;
}

// Asks the engine what the handle is: an unknown handle is refused here, not used.
bool isSelect(isc_stmt_handle& handle, QString* refusal)
{
    ISC_STATUS_ARRAY status{};
    const char items[] = {isc_info_sql_stmt_type};
    char answer[16]{};
    if (isc_dsql_sql_info(status, &handle, sizeof items, items, sizeof answer, answer))
        return refuse(
            refusal,
            QStringLiteral("the engine does not know the statement: %1").arg(engineStatusText(status)));
    if (answer[0] != isc_info_sql_stmt_type)
        return refuse(refusal, QStringLiteral("the engine gave no statement type"));
    // The reply is an item byte, a two-byte length and the number, low byte first. After the item
    // byte, 04 00 01 00 00 00 means length 4 and value 1, a plain select. Limiting the length to 4
    // keeps the read within the answer buffer.
    const short length = static_cast<short>(isc_vax_integer(answer + 1, 2));
    if (length < 1 || length > 4 || isc_vax_integer(answer + 3, length) != isc_info_sql_stmt_select)
        return refuse(refusal, QStringLiteral("the statement is not a select"));
    return true;
}

} // namespace

std::unique_ptr<NativeCursor> NativeCursor::open(CatalogueQuery& query, std::span<const Kind> columns,
                                                 QString* refusal)
{
    auto d = std::make_unique<Private>();
    if (!takeHandle(query, d->handle, refusal) || !isSelect(d->handle, refusal))
        return nullptr;

    ISC_STATUS_ARRAY status{};
    short room = static_cast<short>(std::max<size_t>(columns.size(), 1));
    for (;;) {
        d->sqldaBuffer.assign(XSQLDA_LENGTH(room), 0);
        d->sqlda = reinterpret_cast<XSQLDA*>(d->sqldaBuffer.data());
        d->sqlda->version = SQLDA_VERSION1;
        d->sqlda->sqln = room;
        if (isc_dsql_describe(status, &d->handle, SQL_DIALECT_V6, d->sqlda))
            throw engineError(engineStatusText(status));
        if (d->sqlda->sqld <= d->sqlda->sqln)
            break;
        room = d->sqlda->sqld;
    }
    const int count = d->sqlda->sqld;
    if (count != static_cast<int>(columns.size()) || count != query.fieldCount()) {
        refuse(refusal,
               QStringLiteral("the select has %1 columns, the query's record %2, the reader expects %3")
                   .arg(count)
                   .arg(query.fieldCount())
                   .arg(columns.size()));
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        const XSQLVAR& v = d->sqlda->sqlvar[i];
        const QString name = QString::fromUtf8(v.aliasname, std::clamp<short>(v.aliasname_length, 0, 31));
        if (query.fieldIndex(name) != i) {
            refuse(refusal, QStringLiteral("column %1 (%2) is not the query's column %1").arg(i).arg(name));
            return nullptr;
        }
        if (!holdsKind(v, columns[static_cast<size_t>(i)])) {
            refuse(refusal,
                   QStringLiteral("column %1 (%2) has engine type %3").arg(i).arg(name).arg(v.sqltype & ~1));
            return nullptr;
        }
    }

    d->values.resize(count);
    d->nulls.assign(count, 0);
    for (int i = 0; i < count; ++i) {
        XSQLVAR& v = d->sqlda->sqlvar[i];
        const int type = v.sqltype & ~1;
        size_t size = static_cast<size_t>(v.sqllen);
        if (type == SQL_VARYING)
            size += sizeof(short);
        d->values[i].assign(size + 1, 0);
        v.sqldata = d->values[i].data();
        v.sqlind = &d->nulls[i];
        v.sqltype |= 1; // always ask for the null indicator
    }
    return std::unique_ptr<NativeCursor>(new NativeCursor(std::move(d)));
}

NativeCursor::NativeCursor(std::unique_ptr<Private> p)
    : d(std::move(p))
{
}

// Defined here because unique_ptr needs the complete Private to delete it.
NativeCursor::~NativeCursor() = default;

bool NativeCursor::next()
{
    if (d->atEnd)
        return false;
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS result = isc_dsql_fetch(status, &d->handle, SQL_DIALECT_V6, d->sqlda);
    if (result == 100) {
        d->atEnd = true;
        return false;
    }
    if (result != 0)
        throw engineError(engineStatusText(status));
    return true;
}

int NativeCursor::columnCount() const
{
    return d->sqlda->sqld;
}

bool NativeCursor::isNull(int column) const
{
    // The engine sets the flag to -1 for NULL. The column must lie between 0 and columnCount() -
    // 1; it is not checked here.
    return d->nulls[column] < 0;
}

qint32 NativeCursor::integer(int column) const
{
    if (isNull(column))
        return 0;
    const XSQLVAR& v = d->var(column);
    switch (v.sqltype & ~1) {
    case SQL_SHORT: {
        short value;
        // The bytes are copied out because the char buffer promises no alignment for the wider
        // type.
        std::memcpy(&value, v.sqldata, sizeof value);
        return value;
    }
    case SQL_LONG: {
        ISC_LONG value;
        std::memcpy(&value, v.sqldata, sizeof value);
        return value;
    }
    case SQL_INT64: {
        ISC_INT64 value;
        std::memcpy(&value, v.sqldata, sizeof value);
        return static_cast<qint32>(value);
    }
    default:
        throw CatalogueError(QStringLiteral("Column %1 is not an integer column.").arg(column));
    }
}

QString NativeCursor::text(int column) const
{
    if (isNull(column))
        return {};
    const XSQLVAR& v = d->var(column);
    switch (v.sqltype & ~1) {
    case SQL_VARYING: {
        short length;
        std::memcpy(&length, v.sqldata, sizeof length);
        // The length written by the engine is held between 0 and the column's size, so the read
        // stays inside the buffer.
        length = std::min<short>(std::max<short>(length, 0), v.sqllen);
        return QString::fromUtf8(v.sqldata + sizeof(short), length);
    }
    case SQL_TEXT: {
        // A CHAR column comes padded with blanks to its full length: "AB" in five characters
        // arrives with three blanks, which are cut here. A VARCHAR keeps its trailing blanks.
        qsizetype length = v.sqllen;
        while (length > 0 && v.sqldata[length - 1] == ' ')
            --length;
        return QString::fromUtf8(v.sqldata, length);
    }
    default:
        throw CatalogueError(QStringLiteral("Column %1 is not a text column.").arg(column));
    }
}

PlatformDateTime NativeCursor::dateTime(int column) const
{
    if (isNull(column))
        return 0;
    const XSQLVAR& v = d->var(column);
    if ((v.sqltype & ~1) != SQL_TIMESTAMP)
        throw CatalogueError(QStringLiteral("Column %1 is not a timestamp column.").arg(column));
    ISC_TIMESTAMP value;
    std::memcpy(&value, v.sqldata, sizeof value);
    const double days = static_cast<double>(value.timestamp_date - kEpochShift);
    const double fraction = static_cast<double>(value.timestamp_time) / kTimeUnitsPerDay;
    // In the platform date-time the fraction moves away from zero on both sides. One day before
    // the epoch at 06:00 is -1.25, not -0.75; one day after it at 06:00 is 1.25.
    return days >= 0 ? days + fraction : days - fraction;
}
