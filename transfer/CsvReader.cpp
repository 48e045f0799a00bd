#include "CsvReader.h"

#include "TransferRefusal.h"

#include "core/ReplaceableTexts.h"

#include <QStringDecoder>

#include <array>

namespace {

// Windows-1251 from 0x80 up; 0x98 has no character.
constexpr std::array<char16_t, 128> kWindows1251{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// A header cell longer than this names no column.
constexpr qsizetype kMaxHeaderCell = 1000;

QString fromWindows1251(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = QChar(byte < 0x80 ? char16_t(byte) : kWindows1251[byte - 0x80]);
    }
    return text;
}

// Tab, line feed, vertical tab, form feed, carriage return and the old end-of-file mark are
// text; every other control character below the space is taken for binary data.
bool isBinaryUnit(char16_t unit)
{
    return unit < 0x20 && !(unit >= 0x09 && unit <= 0x0D) && unit != 0x1A;
}

// Refuses binary data and overlong lines before anything is decoded or split. unitSize is the
// bytes one unit takes in the file.
template <typename Unit>
void checkText(const Unit* data, qsizetype count, qsizetype unitSize, const QString& source)
{
    const qsizetype maxUnits = kCsvMaxLineBytes / unitSize;
    qsizetype lineStart = 0;
    int line = 1;
    for (qsizetype i = 0; i < count; ++i) {
        const auto unit = static_cast<char16_t>(data[i]);
        if (unit == u'\n' || unit == u'\r') {
            if (unit == u'\r' && i + 1 < count && data[i + 1] == Unit('\n'))
                ++i;
            ++line;
            lineStart = i + 1;
            continue;
        }
        if (isBinaryUnit(unit))
            throw TransferRefusal(formatText(Txt(TextId::ErrImportBinary), {source}));
        if (i - lineStart >= maxUnits)
            throw TransferRefusal(
                formatText(Txt(TextId::ErrImportLineTooLong), {source, QString::number(line)}));
    }
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Line breaks in a chunk: CR LF, LF or a CR alone.
int countLines(QStringView chunk)
{
    int lines = 0;
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        if (chunk[i] == u'\n')
            ++lines;
        else if (chunk[i] == u'\r' && (i + 1 >= chunk.size() || chunk[i + 1] != u'\n'))
            ++lines;
    }
    return lines;
}

// Line breaks inside a quoted cell become line feeds: CR LF and a CR alone alike.
void normaliseLineBreaks(QString& cell)
{
    qsizetype out = 0;
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] == u'\r') {
            cell[out++] = u'\n';
            if (i + 1 < cell.size() && cell[i + 1] == u'\n')
                ++i;
        } else {
            cell[out++] = cell[i];
        }
    }
    cell.truncate(out);
}

bool allEmpty(const QStringList& cells)
{
    for (const QString& cell : cells) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

bool namesColumns(const QStringList& header)
{
    bool named = false;
    for (const QString& cell : header) {
        if (cell.size() > kMaxHeaderCell)
            return false;
        named = named || !cell.isEmpty();
    }
    // Markup and JSON are no header, even when their first line has no delimiter in it.
    const QString& first = header.value(0);
    return named && !first.startsWith(u'<') && !first.startsWith(u'{') && !first.startsWith(u'[');
}

} // namespace

QString decodeCsvText(const QByteArray& bytes, CsvEncoding* found)
{
    CsvEncoding encoding = CsvEncoding::Utf8;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = CsvEncoding::Utf8Bom;
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        encoding = CsvEncoding::Utf16;
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        text = decoder.decode(QByteArrayView(bytes).sliced(2));
    } else {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = decoder.decode(bytes);
        if (decoder.hasError()) {
            encoding = CsvEncoding::Windows1251;
            text = fromWindows1251(bytes);
        }
    }
    // A second mark left by a careless converter is no part of the first column's name.
    qsizetype marks = 0;
    while (marks < text.size() && text[marks] == QChar(0xFEFF))
        ++marks;
    text.remove(0, marks);
    if (found)
        *found = encoding;
    return text;
}

CsvReader::CsvReader(const QByteArray& bytes, const QString& source)
    : m_source(source)
{
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16)
        checkText(bytes.constData(), bytes.size(), 1, source);
    m_text = decodeCsvText(bytes, &m_encoding);
    if (utf16)
        checkText(m_text.utf16(), m_text.size(), 2, source);
    if (m_text.endsWith(QChar(0x1A)))
        m_text.chop(1);

    // A spreadsheet's hint line, "sep=;", names the delimiter itself.
    const QStringView text(m_text);
    if (text.size() >= 5 && text.first(4).compare(u"sep=", Qt::CaseInsensitive) == 0 &&
        (text.size() == 5 || isLineBreak(text[5]))) {
        m_delimiter = text[4];
        m_pos = 5;
        if (m_pos < text.size() && text[m_pos] == u'\r')
            ++m_pos;
        if (m_pos < text.size() && text[m_pos] == u'\n')
            ++m_pos;
        m_line = 2;
    } else {
        // Blank lines before the header are passed over.
        while (m_pos < text.size() && (isLineBreak(text[m_pos]) || text[m_pos] == u' ')) {
            if (text[m_pos] == u'\n' ||
                (text[m_pos] == u'\r' && (m_pos + 1 >= text.size() || text[m_pos + 1] != u'\n')))
                ++m_line;
            ++m_pos;
        }
        findDelimiter();
    }

    QStringList cells;
    m_headerLine = m_line;
    if (readRecord(cells) != Record::Read)
        throw TransferRefusal(formatText(Txt(TextId::ErrImportNotCsv), {source}));
    for (QString& cell : cells)
        cell = cell.trimmed();
    if (!namesColumns(cells))
        throw TransferRefusal(formatText(Txt(TextId::ErrImportNotCsv), {source}));
    m_header = std::move(cells);
}

// The delimiter most often outside quotes on the header's line; on a tie a tab before a
// semicolon before a comma, the comma when there is none.
void CsvReader::findDelimiter()
{
    qsizetype commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    for (qsizetype i = m_pos; i < m_text.size(); ++i) {
        const QChar c = m_text[i];
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (isLineBreak(c))
            break;
        else if (c == u',')
            ++commas;
        else if (c == u';')
            ++semicolons;
        else if (c == u'\t')
            ++tabs;
    }
    if (tabs > 0 && tabs >= semicolons && tabs >= commas)
        m_delimiter = u'\t';
    else if (semicolons > 0 && semicolons >= commas)
        m_delimiter = u';';
    else
        m_delimiter = u',';
}

CsvReader::Record CsvReader::readRecord(QStringList& cells)
{
    cells.clear();
    const QStringView text(m_text);
    const qsizetype size = text.size();
    if (m_pos >= size)
        return Record::End;
    qsizetype pos = m_pos;
    for (;;) {
        if (pos < size && text[pos] == u'"') {
            QString cell;
            ++pos;
            for (;;) {
                const qsizetype quote = text.indexOf(u'"', pos);
                if (quote < 0) {
                    m_pos = size;
                    return Record::BrokenQuote;
                }
                const QStringView chunk = text.sliced(pos, quote - pos);
                m_line += countLines(chunk);
                cell += chunk;
                if (quote + 1 < size && text[quote + 1] == u'"') {
                    cell += u'"';
                    pos = quote + 2;
                    continue;
                }
                pos = quote + 1;
                break;
            }
            // Text after the closing quote is kept as it stands.
            const qsizetype start = pos;
            while (pos < size && text[pos] != m_delimiter && !isLineBreak(text[pos]))
                ++pos;
            if (pos > start)
                cell += text.sliced(start, pos - start);
            if (cell.contains(u'\r'))
                normaliseLineBreaks(cell);
            cells.append(std::move(cell));
        } else {
            const qsizetype start = pos;
            while (pos < size && text[pos] != m_delimiter && !isLineBreak(text[pos]))
                ++pos;
            cells.append(text.sliced(start, pos - start).toString());
        }
        if (pos >= size) {
            m_pos = size;
            return Record::Read;
        }
        const QChar c = text[pos++];
        if (c == m_delimiter)
            continue;
        if (c == u'\r' && pos < size && text[pos] == u'\n')
            ++pos;
        ++m_line;
        m_pos = pos;
        return Record::Read;
    }
}

bool CsvReader::next(CsvRow& row)
{
    while (!m_ended) {
        const int line = m_line;
        switch (readRecord(row.cells)) {
        case Record::Read:
            if (allEmpty(row.cells))
                continue;
            row.line = line;
            return true;
        case Record::BrokenQuote:
            m_skipped.append(SkippedRow{m_source, line, Txt(TextId::ErrImportBrokenQuote)});
            m_ended = true;
            return false;
        case Record::End:
            m_ended = true;
            return false;
        }
    }
    return false;
}

int CsvReader::column(QStringView name) const
{
    const QStringView wanted = name.trimmed();
    for (qsizetype i = 0; i < m_header.size(); ++i) {
        if (QStringView(m_header[i]).compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

CsvTable readCsvTable(const QByteArray& bytes, const QString& source, qsizetype maxRows)
{
    CsvReader reader(bytes, source);
    CsvTable table;
    table.header = reader.header();
    table.headerLine = reader.headerLine();
    table.delimiter = reader.delimiter();
    table.encoding = reader.encoding();
    CsvRow row;
    while ((maxRows < 0 || table.rows.size() < maxRows) && reader.next(row))
        table.rows.append(row);
    table.skipped = reader.skipped();
    return table;
}
