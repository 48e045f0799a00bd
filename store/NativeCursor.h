#pragma once

#include "core/PlatformDateTime.h"

#include <QString>

#include <memory>
#include <span>

class CatalogueQuery;

// Reads the rows of the shared query's open select straight from the engine, without a
// QVariant per value: the long lists of the grids are read this way. The statement is
// prepared and executed by the query as usual; only the fetching is done here.
//
// The statement handle is a private detail of Qt's driver, so open() first checks that it is
// what this reader expects; when it is not, the caller reads through the query instead.
class NativeCursor {
public:
    enum class Kind { Integer, Text, DateTime };

    // The query must have been opened with openUnfetched(). Null, with the reason in `refusal`,
    // unless the driver's handle has the expected type, belongs to an open select, and that
    // select's columns are `columns` in count, kind and order, named as the query's record
    // names them. Raises CatalogueError only for an engine failure of a valid handle.
    static std::unique_ptr<NativeCursor> open(CatalogueQuery& query, std::span<const Kind> columns,
                                              QString* refusal = nullptr);
    ~NativeCursor();
    NativeCursor(const NativeCursor&) = delete;
    NativeCursor& operator=(const NativeCursor&) = delete;

    // The next row; false after the last. Raises CatalogueError.
    bool next();
    int columnCount() const;
    bool isNull(int column) const;
    // Integer columns; NULL reads as 0.
    qint32 integer(int column) const;
    // Text columns; NULL reads as empty.
    QString text(int column) const;
    // Timestamp columns; NULL reads as 0.
    PlatformDateTime dateTime(int column) const;

private:
    struct Private;
    explicit NativeCursor(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
