#include "CsvMapping.h"

#include "CsvReader.h"
#include "FieldValues.h"
#include "TransferRefusal.h"

#include <array>
#include <initializer_list>

namespace {

// The header names other formats and spreadsheets give each field, in the order a column is
// preferred when a header has several of them (Letterboxd's Rating is of 5, Rating10 of 10).
struct KnownNames {
    TransferField field;
    std::initializer_list<const char16_t*> names;
};

const std::array<KnownNames, 25>& knownNames()
{
    static const std::array<KnownNames, 25> table{{
        {TransferField::Title, {u"Title", u"Name", u"Film", u"Movie"}},
        {TransferField::Year, {u"Year"}},
        {TransferField::OriginalTitle, {u"Original Title"}},
        {TransferField::ImdbId, {u"Const", u"imdbID", u"IMDb ID", u"IMDb"}},
        {TransferField::Rating, {u"Your Rating", u"Rating10", u"Rating"}},
        {TransferField::Seen, {u"Seen", u"Watched"}},
        {TransferField::Review, {u"Review", u"Description"}},
        {TransferField::Plot, {u"Plot"}},
        {TransferField::Runtime, {u"Runtime (mins)", u"Runtime"}},
        {TransferField::Directors, {u"Directors", u"Director"}},
        {TransferField::Cast, {u"Cast", u"Actors"}},
        {TransferField::Writers, {u"Writers", u"Writer"}},
        {TransferField::Genres, {u"Genres", u"Genre"}},
        {TransferField::Countries, {u"Countries", u"Country"}},
        {TransferField::Medium, {u"Medium"}},
        {TransferField::Quality, {u"Quality"}},
        {TransferField::MediaCount, {u"Media Count", u"Discs"}},
        {TransferField::AccessRights, {u"Access"}},
        {TransferField::Marker, {u"Marker"}},
        {TransferField::Folder, {u"Folder"}},
        {TransferField::DateAdded, {u"Date Added", u"Created", u"Date Rated"}},
        {TransferField::DateWatched, {u"Date Watched", u"WatchedDate", u"Watched Date"}},
        {TransferField::Borrower, {u"Lent To", u"Borrower"}},
        {TransferField::LentOn, {u"Lent On"}},
        {TransferField::DueOn, {u"Due On"}},
    }};
    return table;
}

constexpr size_t kFieldCount = size_t(TransferField::DueOn) + 1;

QString shown(QStringView cell)
{
    return cell.trimmed().toString();
}

bool fail(QString* reason, TextId id, const QStringList& args)
{
    if (reason)
        *reason = formatText(Txt(id), args);
    return false;
}

template <typename T> bool setCode(std::optional<T>& target, CodeTableId table, QStringView cell)
{
    // A medium or quality not in the tables is left for the import's own choice.
    if (const std::optional<int16_t> code = parseCode(table, cell))
        target = *code;
    return true;
}

} // namespace

const QList<TransferFieldInfo>& transferFields()
{
    static const QList<TransferFieldInfo> fields{
        {TransferField::None, "", TextId::TxtImportFieldNone},
        {TransferField::Title, "Title", TextId::TxtImportFieldTitle},
        {TransferField::Year, "Year", TextId::TxtImportFieldYear},
        {TransferField::OriginalTitle, "Original Title", TextId::TxtImportFieldOriginalTitle},
        {TransferField::ImdbId, "IMDb ID", TextId::TxtImportFieldImdbId},
        {TransferField::Rating, "Rating", TextId::TxtImportFieldRating},
        {TransferField::Seen, "Seen", TextId::TxtImportFieldSeen},
        {TransferField::Review, "Review", TextId::TxtImportFieldReview},
        {TransferField::Plot, "Plot", TextId::TxtImportFieldPlot},
        {TransferField::Runtime, "Runtime", TextId::TxtImportFieldRuntime},
        {TransferField::Directors, "Directors", TextId::TxtImportFieldDirectors},
        {TransferField::Cast, "Cast", TextId::TxtImportFieldCast},
        {TransferField::Writers, "Writers", TextId::TxtImportFieldWriters},
        {TransferField::Genres, "Genres", TextId::TxtImportFieldGenres},
        {TransferField::Countries, "Countries", TextId::TxtImportFieldCountries},
        {TransferField::Medium, "Medium", TextId::TxtImportFieldMedium},
        {TransferField::Quality, "Quality", TextId::TxtImportFieldQuality},
        {TransferField::MediaCount, "Media Count", TextId::TxtImportFieldMediaCount},
        {TransferField::AccessRights, "Access", TextId::TxtImportFieldAccess},
        {TransferField::Marker, "Marker", TextId::TxtImportFieldMarker},
        {TransferField::Folder, "Folder", TextId::TxtImportFieldFolder},
        {TransferField::DateAdded, "Date Added", TextId::TxtImportFieldDateAdded},
        {TransferField::DateWatched, "Date Watched", TextId::TxtImportFieldDateWatched},
        {TransferField::Borrower, "Lent To", TextId::TxtImportFieldBorrower},
        {TransferField::LentOn, "Lent On", TextId::TxtImportFieldLentOn},
        {TransferField::DueOn, "Due On", TextId::TxtImportFieldDueOn},
    };
    return fields;
}

QString transferFieldName(TransferField field)
{
    for (const TransferFieldInfo& info : transferFields()) {
        if (info.field == field)
            return QString::fromLatin1(info.name);
    }
    return {};
}

std::optional<TransferField> transferFieldNamed(QStringView name)
{
    for (const TransferFieldInfo& info : transferFields()) {
        if (*info.name != 0 && name.compare(QLatin1String(info.name), Qt::CaseInsensitive) == 0)
            return info.field;
    }
    return std::nullopt;
}

CsvMapping defaultCsvMapping(const QStringList& header)
{
    CsvMapping mapping(header.size(), TransferField::None);
    const auto columnOf = [&](QStringView name) -> qsizetype {
        for (qsizetype i = 0; i < header.size(); ++i) {
            if (mapping[i] == TransferField::None &&
                QStringView(header[i]).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    };
    for (const KnownNames& known : knownNames()) {
        qsizetype column = -1;
        for (const char16_t* name : known.names) {
            column = columnOf(QStringView(name));
            if (column >= 0)
                break;
        }
        if (column < 0) {
            for (const TransferFieldInfo& info : transferFields()) {
                if (info.field == known.field)
                    column = columnOf(Txt(info.label));
            }
        }
        if (column >= 0)
            mapping[column] = known.field;
    }
    return mapping;
}

bool applyTransferField(TransferRecord& record, TransferField field, QStringView rawCell, QString* reason)
{
    const QStringView cell = unguardedCell(rawCell).trimmed();
    if (cell.isEmpty())
        return true;
    switch (field) {
    case TransferField::None:
        return true;
    case TransferField::Title:
        record.title = cell.toString();
        return true;
    case TransferField::Year:
        if (const std::optional<int> year = parseYear(cell)) {
            record.year = *year;
            return true;
        }
        return fail(reason, TextId::ErrImportYear,
                    {shown(cell), QString::number(kTransferMinYear), QString::number(transferMaxYear())});
    case TransferField::OriginalTitle:
        record.originalTitle = cell.toString();
        return true;
    case TransferField::ImdbId:
        if (const std::optional<int32_t> number = parseImdbId(cell)) {
            record.imdbNumber = *number;
            return true;
        }
        return fail(reason, TextId::ErrImportImdbId, {shown(cell)});
    case TransferField::Rating:
        if (const std::optional<int> rating = parseRating(cell)) {
            record.rating = *rating;
            return true;
        }
        return fail(reason, TextId::ErrImportRating, {shown(cell)});
    case TransferField::Seen:
        record.seen = parseFlag(cell);
        return true;
    case TransferField::Review:
        record.review = cell.toString();
        return true;
    case TransferField::Plot:
        record.plot = cell.toString();
        return true;
    case TransferField::Runtime:
        if (const std::optional<int> minutes = parseRuntime(cell)) {
            record.runtimeMinutes = *minutes;
            return true;
        }
        return fail(reason, TextId::ErrImportRuntime, {shown(cell), QString::number(kTransferMaxRuntime)});
    case TransferField::Directors:
        record.directors = parseList(cell);
        return true;
    case TransferField::Cast:
        record.cast = parseList(cell);
        return true;
    case TransferField::Writers:
        record.writers = parseList(cell);
        return true;
    case TransferField::Genres:
        record.genres = parseList(cell);
        return true;
    case TransferField::Countries:
        record.countries = parseList(cell);
        return true;
    case TransferField::Medium:
        return setCode(record.filmType, CodeTableId::FilmType, cell);
    case TransferField::Quality:
        return setCode(record.quality, CodeTableId::Quality, cell);
    case TransferField::AccessRights:
        return setCode(record.accessRights, CodeTableId::AccessRight, cell);
    case TransferField::Marker:
        return setCode(record.marker, CodeTableId::Marker, cell);
    case TransferField::MediaCount:
        if (const std::optional<int16_t> count = parseMediaCount(cell))
            record.mediaCount = *count;
        return true;
    case TransferField::Folder:
        record.folderPath = parseFolderPath(cell);
        return true;
    case TransferField::DateAdded:
        record.dateAdded = parseDateTime(cell);
        return true;
    case TransferField::DateWatched:
        record.dateWatched = parseDateTime(cell);
        return true;
    case TransferField::Borrower:
        record.borrower = cell.toString();
        return true;
    case TransferField::LentOn:
        record.lentOn = parseDate(cell);
        return true;
    case TransferField::DueOn:
        record.dueOn = parseDate(cell);
        return true;
    }
    return true;
}

TransferBatch readMappedRows(CsvReader& reader, const CsvMapping& mapping, qsizetype maxRows)
{
    if (!mapping.contains(TransferField::Title))
        throw TransferRefusal(formatText(Txt(TextId::ErrImportNoTitleColumn), {reader.source()}));

    // The title's columns first, so that a row without a title says so before any other reason.
    QList<qsizetype> order;
    order.reserve(mapping.size());
    for (qsizetype i = 0; i < mapping.size(); ++i) {
        if (mapping[i] == TransferField::Title)
            order.append(i);
    }
    const qsizetype titleColumns = order.size();
    for (qsizetype i = 0; i < mapping.size(); ++i) {
        if (mapping[i] != TransferField::Title && mapping[i] != TransferField::None)
            order.append(i);
    }

    TransferBatch batch;
    CsvRow row;
    QString reason;
    qsizetype read = 0;
    while ((maxRows < 0 || read < maxRows) && reader.next(row)) {
        ++read;
        TransferRecord record;
        record.source = reader.source();
        record.line = row.line;
        // Of several columns for one field, the first with a value counts.
        std::array<bool, kFieldCount> set{};
        bool taken = true;
        for (qsizetype k = 0; k < order.size() && taken; ++k) {
            if (k == titleColumns && record.title.isEmpty())
                break;
            const qsizetype column = order[k];
            const TransferField field = mapping[column];
            if (column >= row.cells.size() || set[size_t(field)] ||
                unguardedCell(row.cells[column]).trimmed().isEmpty())
                continue;
            taken = applyTransferField(record, field, row.cells[column], &reason);
            set[size_t(field)] = true;
        }
        if (taken && record.title.isEmpty()) {
            reason = Txt(TextId::ErrImportNoTitle);
            taken = false;
        }
        if (taken)
            batch.records.append(std::move(record));
        else
            batch.skipped.append(SkippedRow{reader.source(), row.line, reason});
    }
    batch.skipped.append(reader.skipped());
    return batch;
}

TransferBatch readCsvFile(const QByteArray& bytes, const QString& source,
                          const std::optional<CsvMapping>& mapping, qsizetype maxRows)
{
    CsvReader reader(bytes, source);
    return readMappedRows(reader, mapping ? *mapping : defaultCsvMapping(reader.header()), maxRows);
}
