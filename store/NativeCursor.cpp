#include "NativeCursor.h"

#include "CatalogueDatabase.h"
#include "CatalogueError.h"
#include "EngineStatus.h"

#include <QSqlResult>

#include <ibase.h>

#include <cstring>
#include <vector>

namespace {

// ISC_TIMESTAMP counts days from 17 November 1858; the platform date-time from 30 December 1899.
constexpr int kEpochShift = 15018;
constexpr double kTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;

} // namespace

struct NativeCursor::Private {
    isc_stmt_handle handle = 0;
    isc_stmt_handle* statement = &handle;
    std::vector<char> sqldaBuffer;
    XSQLDA* sqlda = nullptr;
    std::vector<std::vector<char>> values;
    std::vector<short> nulls;
    bool atEnd = false;

    const XSQLVAR& var(int column) const { return sqlda->sqlvar[column]; }
};

NativeCursor::NativeCursor(CatalogueQuery& query)
    : d(std::make_unique<Private>())
{
    QVariant handle = query.resultHandle();
    if (!handle.isValid() || !handle.constData() || handle.metaType().sizeOf() != sizeof(isc_stmt_handle))
        throw CatalogueError(QStringLiteral("The query holds no open statement."));
    std::memcpy(&d->handle, handle.constData(), sizeof d->handle);

    ISC_STATUS_ARRAY status{};
    short columns = 16;
    for (;;) {
        d->sqldaBuffer.assign(XSQLDA_LENGTH(columns), 0);
        d->sqlda = reinterpret_cast<XSQLDA*>(d->sqldaBuffer.data());
        d->sqlda->version = SQLDA_VERSION1;
        d->sqlda->sqln = columns;
        if (isc_dsql_describe(status, d->statement, SQL_DIALECT_V6, d->sqlda))
            throw CatalogueError(engineStatusText(status));
        if (d->sqlda->sqld <= d->sqlda->sqln)
            break;
        columns = d->sqlda->sqld;
    }
    const int count = d->sqlda->sqld;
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
}

NativeCursor::~NativeCursor() = default;

bool NativeCursor::next()
{
    if (d->atEnd)
        return false;
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS result = isc_dsql_fetch(status, d->statement, SQL_DIALECT_V6, d->sqlda);
    if (result == 100) {
        d->atEnd = true;
        return false;
    }
    if (result != 0)
        throw CatalogueError(engineStatusText(status));
    return true;
}

int NativeCursor::columnCount() const
{
    return d->sqlda->sqld;
}

bool NativeCursor::isNull(int column) const
{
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
        length = std::min<short>(std::max<short>(length, 0), v.sqllen);
        return QString::fromUtf8(v.sqldata + sizeof(short), length);
    }
    case SQL_TEXT: {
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
    return days >= 0 ? days + fraction : days - fraction;
}
