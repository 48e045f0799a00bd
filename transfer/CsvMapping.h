#pragma once

#include "core/ReplaceableTexts.h"
#include "core/TransferRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class CsvReader;

// The fields of a record that a column of a CSV file can fill.
enum class TransferField {
    None, // the column is not imported
    Title,
    Year,
    OriginalTitle,
    ImdbId,
    Rating,
    Seen,
    Review,
    Plot,
    Runtime,
    Directors,
    Cast,
    Writers,
    Genres,
    Countries,
    Medium,
    Quality,
    MediaCount,
    AccessRights,
    Marker,
    Folder,
    DateAdded,
    DateWatched,
    Borrower,
    LentOn,
    DueOn,
};

struct TransferFieldInfo {
    TransferField field;
    const char* name; // the csv export's header and the settings' spelling
    TextId label;     // what the column mapping shows
};

// Every field, None first, in the order the column mapping offers them.
const QList<TransferFieldInfo>& transferFields();
QString transferFieldName(TransferField field);
// The field of a name as above, in any letter case; nullopt for another name.
std::optional<TransferField> transferFieldNamed(QStringView name);

// One field for each column of the header, in the header's order.
using CsvMapping = QList<TransferField>;

// The mapping the command line uses: each column whose header is a name the formats use for a
// field (Title or Name, Year, Const or imdbID, Your Rating or Rating10, Directors...), or the
// field's label in the current language, in any letter case. A field goes to one column only.
CsvMapping defaultCsvMapping(const QStringList& header);

// Sets one field of a record from a cell: false, with the reason in the user's language, when
// the cell holds no value of that field. An empty cell sets nothing. An export's apostrophe
// before = + - @ is taken off first.
bool applyTransferField(TransferRecord& record, TransferField field, QStringView cell, QString* reason);

// Reads rows from the reader by the mapping (columns past the mapping are not imported) until
// the end or until maxRows rows (taken and skipped) have been read; maxRows < 0 reads all. A
// row without a title, or with a cell that holds no value of its field, is skipped with its
// line and reason; the first such cell of a row gives the reason. The reader's own skips
// (a broken quote) are added at the end. Refuses (TransferRefusal) a mapping with no title.
TransferBatch readMappedRows(CsvReader& reader, const CsvMapping& mapping, qsizetype maxRows = -1);

// A generic CSV file read by a mapping, the default one when none is given.
TransferBatch readCsvFile(const QByteArray& bytes, const QString& source,
                          const std::optional<CsvMapping>& mapping = std::nullopt, qsizetype maxRows = -1);
