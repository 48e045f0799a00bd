#include "ImdbReader.h"

#include "CsvMapping.h"
#include "CsvReader.h"
#include "TransferRefusal.h"

#include "core/ReplaceableTexts.h"

#include <array>
#include <utility>

namespace {

// In the order a column is preferred when a header has two for one field.
constexpr std::array<std::pair<const char16_t*, TransferField>, 11> kColumns{{
    {u"Const", TransferField::ImdbId},
    {u"Title", TransferField::Title},
    {u"Original Title", TransferField::OriginalTitle},
    {u"Year", TransferField::Year},
    {u"Your Rating", TransferField::Rating},
    {u"Runtime (mins)", TransferField::Runtime},
    {u"Genres", TransferField::Genres},
    {u"Directors", TransferField::Directors},
    {u"Description", TransferField::Review},
    {u"Created", TransferField::DateAdded},
    {u"Date Rated", TransferField::DateAdded},
}};

int columnOf(const QStringList& header, QStringView name)
{
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (QStringView(header[i]).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

} // namespace

bool isImdbHeader(const QStringList& header)
{
    return columnOf(header, u"Const") >= 0 &&
           (columnOf(header, u"Title") >= 0 || columnOf(header, u"Your Rating") >= 0);
}

TransferBatch readImdb(const QByteArray& bytes, const QString& source)
{
    CsvReader reader(bytes, source);
    const QStringList& header = reader.header();
    if (columnOf(header, u"Const") < 0 || columnOf(header, u"Title") < 0)
        throw TransferRefusal(formatText(Txt(TextId::ErrImportNotImdb), {source}));
    CsvMapping mapping(header.size(), TransferField::None);
    for (const auto& [name, field] : kColumns) {
        const int column = columnOf(header, QStringView(name));
        if (column >= 0)
            mapping[column] = field;
    }
    return readMappedRows(reader, mapping);
}
