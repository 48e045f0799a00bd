#include "Exporters.h"

#include "CsvMapping.h"
#include "FieldValues.h"

namespace {

const QStringList& imdbHeader()
{
    static const QStringList header{QStringLiteral("Position"),       QStringLiteral("Const"),
                                    QStringLiteral("Created"),        QStringLiteral("Modified"),
                                    QStringLiteral("Description"),    QStringLiteral("Title"),
                                    QStringLiteral("Original Title"), QStringLiteral("URL"),
                                    QStringLiteral("Title Type"),     QStringLiteral("Your Rating"),
                                    QStringLiteral("Runtime (mins)"), QStringLiteral("Year"),
                                    QStringLiteral("Genres"),         QStringLiteral("Directors")};
    return header;
}

const QStringList& letterboxdHeader()
{
    static const QStringList header{QStringLiteral("Title"),       QStringLiteral("Year"),
                                    QStringLiteral("imdbID"),      QStringLiteral("Directors"),
                                    QStringLiteral("WatchedDate"), QStringLiteral("Rating10"),
                                    QStringLiteral("Review")};
    return header;
}

// Every field but None, in the mapping's order: the csv export's columns.
QList<TransferField> csvFields()
{
    QList<TransferField> fields;
    for (const TransferFieldInfo& info : transferFields()) {
        if (info.field != TransferField::None)
            fields.append(info.field);
    }
    return fields;
}

QString number(int value)
{
    return value > 0 ? QString::number(value) : QString();
}

QString imdbId(const TransferRecord& record)
{
    return record.imdbNumber > 0 ? imdbIdText(record.imdbNumber) : QString();
}

template <typename T> QString code(const std::optional<T>& value, CodeTableId table)
{
    return value ? codeText(table, *value) : QString();
}

QString fieldText(const TransferRecord& record, TransferField field)
{
    switch (field) {
    case TransferField::None:
        return {};
    case TransferField::Title:
        return record.title;
    case TransferField::Year:
        return number(record.year);
    case TransferField::OriginalTitle:
        return record.originalTitle;
    case TransferField::ImdbId:
        return imdbId(record);
    case TransferField::Rating:
        return number(record.rating);
    case TransferField::Seen:
        return record.seen ? flagText(*record.seen) : QString();
    case TransferField::Review:
        return record.review;
    case TransferField::Plot:
        return record.plot;
    case TransferField::Runtime:
        return number(record.runtimeMinutes);
    case TransferField::Directors:
        return listText(record.directors);
    case TransferField::Cast:
        return listText(record.cast);
    case TransferField::Writers:
        return listText(record.writers);
    case TransferField::Genres:
        return listText(record.genres);
    case TransferField::Countries:
        return listText(record.countries);
    case TransferField::Medium:
        return code(record.filmType, CodeTableId::FilmType);
    case TransferField::Quality:
        return code(record.quality, CodeTableId::Quality);
    case TransferField::MediaCount:
        return record.mediaCount ? QString::number(*record.mediaCount) : QString();
    case TransferField::AccessRights:
        return code(record.accessRights, CodeTableId::AccessRight);
    case TransferField::Marker:
        return code(record.marker, CodeTableId::Marker);
    case TransferField::Folder:
        return folderPathText(record.folderPath);
    case TransferField::DateAdded:
        return dateTimeText(record.dateAdded);
    case TransferField::DateWatched:
        return dateTimeText(record.dateWatched);
    case TransferField::Borrower:
        return record.borrower;
    case TransferField::LentOn:
        return dateText(record.lentOn);
    case TransferField::DueOn:
        return dateText(record.dueOn);
    }
    return {};
}

QString titleKey(const TransferRecord& record)
{
    if (record.imdbNumber > 0)
        return imdbIdText(record.imdbNumber);
    return QString::number(record.year) + u'\n' + record.title.toCaseFolded();
}

CsvWriter::Options optionsFor(TransferFormat format)
{
    CsvWriter::Options options;
    options.byteOrderMark = format == TransferFormat::Csv;
    return options;
}

} // namespace

bool RecordExporter::canWrite(TransferFormat format)
{
    return format != TransferFormat::Tellico;
}

RecordExporter::RecordExporter(TransferFormat format, QIODevice& device)
    : m_format(format)
    , m_writer(device, optionsFor(format))
{
}

QStringList RecordExporter::header(TransferFormat format)
{
    switch (format) {
    case TransferFormat::Imdb:
        return imdbHeader();
    case TransferFormat::Letterboxd:
        return letterboxdHeader();
    case TransferFormat::Csv: {
        QStringList names;
        for (const TransferField field : csvFields())
            names.append(transferFieldName(field));
        return names;
    }
    case TransferFormat::Tellico:
        break;
    }
    return {};
}

bool RecordExporter::started()
{
    if (!m_headerWritten) {
        m_headerWritten = true;
        return m_writer.writeRow(header(m_format));
    }
    return m_writer.ok();
}

bool RecordExporter::write(const TransferRecord& record)
{
    if (!started())
        return false;
    switch (m_format) {
    case TransferFormat::Imdb: {
        if (m_titles.contains(titleKey(record)))
            return true;
        m_titles.insert(titleKey(record));
        // IMDb lists give the date an item was added; the catalogue knows no later change.
        const QString added = dateText(record.dateAdded.date());
        return m_writer.writeRow({QString::number(++m_position), imdbId(record), added, added, record.review,
                                  record.title, record.originalTitle,
                                  record.imdbNumber > 0 ? imdbUrl(record.imdbNumber) : QString(), QString(),
                                  number(record.rating), number(record.runtimeMinutes), number(record.year),
                                  listText(record.genres), listText(record.directors)});
    }
    case TransferFormat::Letterboxd:
        if (m_titles.contains(titleKey(record)))
            return true;
        m_titles.insert(titleKey(record));
        return m_writer.writeRow({record.title, number(record.year), imdbId(record),
                                  listText(record.directors), dateText(record.dateWatched.date()),
                                  number(record.rating), record.review});
    case TransferFormat::Csv: {
        QStringList cells;
        const QList<TransferField> fields = csvFields();
        cells.reserve(fields.size());
        for (const TransferField field : fields)
            cells.append(fieldText(record, field));
        return m_writer.writeRow(cells);
    }
    case TransferFormat::Tellico:
        break;
    }
    return false;
}

bool RecordExporter::finish()
{
    return canWrite(m_format) && started();
}

bool exportRecords(TransferFormat format, const QList<TransferRecord>& records, QIODevice& device)
{
    RecordExporter exporter(format, device);
    for (const TransferRecord& record : records) {
        if (!exporter.write(record))
            return false;
    }
    return exporter.finish();
}
