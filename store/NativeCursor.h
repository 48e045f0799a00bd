#pragma once

#include "PlatformDateTime.h"

#include <QString>

#include <memory>

class CatalogueQuery;

// Reads the rows of the shared query's open select straight from the engine, without a
// QVariant per value: the long lists of the grids are read this way. The statement is
// prepared and executed by the query as usual; only the fetching is done here.
class NativeCursor {
public:
    // The query must have been opened with openUnfetched().
    explicit NativeCursor(CatalogueQuery& query);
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
    std::unique_ptr<Private> d;
};
