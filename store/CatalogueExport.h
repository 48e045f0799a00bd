#pragma once

#include "core/TransferRecord.h"

#include <QList>

#include <cstdint>

// Reading the user's own copies, each with its title's fields and details, as the records that
// the file writers write: one record for each copy.

// The own copies that are not deleted, in the order they were added.
QList<int32_t> ownCopyIds();

// The records of the copies given, in their order; a copy that is not there is left out.
// `covers` adds the stored cover's bytes. Raises CatalogueError.
QList<TransferRecord> exportCopies(const QList<int32_t>& copyIds, bool covers = false);

// The same in slices, for the program's window to stay responsive between them.
class CatalogueExport {
public:
    // Every own copy, or the ones given (the rows shown).
    explicit CatalogueExport(bool covers = false);
    CatalogueExport(QList<int32_t> copyIds, bool covers);

    // The next records, at most maxRecords of them.
    QList<TransferRecord> next(int maxRecords);
    bool atEnd() const { return m_next >= m_copies.size(); }
    int total() const { return static_cast<int>(m_copies.size()); }
    int done() const { return static_cast<int>(m_next); }

private:
    QList<int32_t> m_copies;
    bool m_covers = false;
    qsizetype m_next = 0;
};

// Every own copy at once.
QList<TransferRecord> exportCatalogue(bool covers = false);
