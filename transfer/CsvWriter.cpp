#include "CsvWriter.h"

#include <QIODevice>

namespace {

bool needsQuotes(QStringView cell, QChar delimiter)
{
    for (const QChar c : cell) {
        if (c == u'"' || c == u'\n' || c == u'\r' || c == u',' || c == u';' || c == u'\t' || c == delimiter)
            return true;
    }
    return false;
}

bool startsFormula(QStringView cell)
{
    if (cell.isEmpty())
        return false;
    const QChar c = cell.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

} // namespace

CsvWriter::CsvWriter(QIODevice& device)
    : CsvWriter(device, Options{})
{
}

CsvWriter::CsvWriter(QIODevice& device, Options options)
    : m_device(device)
    , m_options(options)
{
}

QString CsvWriter::cellText(QStringView cell, const Options& options)
{
    QString text;
    if (options.guardFormulas && startsFormula(cell))
        text = u'\'' + cell.toString();
    else
        text = cell.toString();
    if (!needsQuotes(text, options.delimiter))
        return text;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

bool CsvWriter::writeRow(const QStringList& cells)
{
    if (!m_ok)
        return false;
    m_line.clear();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            m_line += m_options.delimiter;
        m_line += cellText(cells[i], m_options);
    }
    m_line += QStringLiteral("\r\n");
    QByteArray bytes = m_line.toUtf8();
    if (!m_started && m_options.byteOrderMark)
        bytes.prepend("\xEF\xBB\xBF");
    m_started = true;
    m_ok = m_device.write(bytes) == bytes.size();
    return m_ok;
}
