#pragma once

#include <QStringList>

#include <memory>

// The large tables of the attached catalogue read through a slice at a time, after the
// opening has shown its window: a natural scan of one short column of each reads every data
// page of the table, so that a damaged one is met here rather than at a later read or write.
// The scan runs in the engine, which hands back a count for each stretch of rows it read.
// Each select stays open between slices on the catalogue's connection, in a read transaction
// of its own, so that the main transaction commits freely meanwhile. A select is opened only
// outside the main transaction; a read that finds it running waits for the next. Closing the
// catalogue closes the reader: it then reads nothing more and closed() is true.
class ReadThroughSlices {
public:
    // Opens nothing yet.
    ReadThroughSlices();
    ~ReadThroughSlices();
    ReadThroughSlices(const ReadThroughSlices&) = delete;
    ReadThroughSlices& operator=(const ReadThroughSlices&) = delete;

    // The tables read this way, as the engine names them.
    static const QStringList& tables();

    // Reads the next rowsPerRead() rows (fewer at a table's end); false once every table has
    // been read through (or the reader was closed). Raises the engine's CatalogueError, after
    // which it reads nothing more.
    bool read();
    static qsizetype rowsPerRead();
    // The last read opened no select: the main transaction was running.
    bool waiting() const;
    bool atEnd() const;
    bool closed() const;
    qsizetype rowsRead() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
