#include "FormatDetection.h"

#include "CsvReader.h"
#include "ImdbReader.h"
#include "TransferRefusal.h"

#include <QFileInfo>
#include <QtEndian>

namespace {

bool hasColumn(const QStringList& header, QStringView name)
{
    for (const QString& cell : header) {
        if (QStringView(cell).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isLetterboxdMember(const QString& name)
{
    const QString file = name.section(u'/', -1).toLower();
    for (const char16_t* known :
         {u"watched.csv", u"ratings.csv", u"diary.csv", u"reviews.csv", u"watchlist.csv", u"profile.csv"}) {
        if (file == QStringView(known))
            return true;
    }
    return false;
}

// The members named in the local headers that lie in the head; a member whose size comes only
// after its data ends the walk.
std::optional<TransferFormat> zipFormat(const QByteArray& head)
{
    constexpr qsizetype kHeaderSize = 30;
    qsizetype pos = 0;
    while (pos + kHeaderSize <= head.size() && head.sliced(pos, 4) == QByteArrayView("PK\x03\x04")) {
        const auto* bytes = reinterpret_cast<const uchar*>(head.constData() + pos);
        const quint16 flags = qFromLittleEndian<quint16>(bytes + 6);
        const quint32 compressed = qFromLittleEndian<quint32>(bytes + 18);
        const quint16 nameLength = qFromLittleEndian<quint16>(bytes + 26);
        const quint16 extraLength = qFromLittleEndian<quint16>(bytes + 28);
        if (pos + kHeaderSize + nameLength > head.size())
            break;
        const QString name = QString::fromUtf8(head.sliced(pos + kHeaderSize, nameLength));
        if (name.compare(u"tellico.xml", Qt::CaseInsensitive) == 0)
            return TransferFormat::Tellico;
        if (isLetterboxdMember(name))
            return TransferFormat::Letterboxd;
        if (flags & 0x08)
            break;
        pos += kHeaderSize + nameLength + extraLength + qsizetype(compressed);
    }
    return std::nullopt;
}

// The name of the root element, past the declaration, comments, processing instructions and
// the document type.
QString xmlRoot(QStringView text)
{
    qsizetype pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos].isSpace())
            ++pos;
        if (pos >= text.size() || text[pos] != u'<')
            return {};
        const QStringView rest = text.sliced(pos);
        qsizetype end = -1;
        if (rest.startsWith(u"<?")) {
            end = rest.indexOf(u"?>");
            end = end < 0 ? end : end + 1;
        } else if (rest.startsWith(u"<!--")) {
            end = rest.indexOf(u"-->");
            end = end < 0 ? end : end + 2;
        } else if (rest.startsWith(u"<!")) {
            end = rest.indexOf(u'>');
        } else {
            qsizetype nameEnd = 1;
            while (nameEnd < rest.size() &&
                   (rest[nameEnd].isLetterOrNumber() || rest[nameEnd] == u'_' || rest[nameEnd] == u'-' ||
                    rest[nameEnd] == u':' || rest[nameEnd] == u'.'))
                ++nameEnd;
            return rest.sliced(1, nameEnd - 1).toString();
        }
        if (end < 0)
            return {};
        pos += end + 1;
    }
    return {};
}

} // namespace

TransferFormat csvHeaderFormat(const QStringList& header)
{
    if (isImdbHeader(header))
        return TransferFormat::Imdb;
    if (hasColumn(header, u"Name") && hasColumn(header, u"Year") && hasColumn(header, u"Letterboxd URI"))
        return TransferFormat::Letterboxd;
    if (hasColumn(header, u"Title")) {
        for (const char16_t* own : {u"imdbID", u"tmdbID", u"WatchedDate", u"Rating10"}) {
            if (hasColumn(header, QStringView(own)))
                return TransferFormat::Letterboxd;
        }
    }
    return TransferFormat::Csv;
}

std::optional<TransferFormat> detectTransferFormat(const QString& fileName, const QByteArray& head)
{
    const QByteArray start = head.left(kFormatDetectionBytes);
    if (start.startsWith("PK\x03\x04") || start.startsWith("PK\x05\x06")) {
        if (const std::optional<TransferFormat> format = zipFormat(start))
            return format;
        if (QFileInfo(fileName).suffix().compare(u"tc", Qt::CaseInsensitive) == 0)
            return TransferFormat::Tellico;
        return std::nullopt;
    }

    const QString text = decodeCsvText(start);
    if (text.trimmed().startsWith(u'<'))
        return xmlRoot(text).compare(u"tellico", Qt::CaseInsensitive) == 0
                   ? std::optional(TransferFormat::Tellico)
                   : std::nullopt;
    // A head cut short may end inside a character or a quoted field: only whole lines are read.
    QByteArray lines = start;
    if (head.size() >= kFormatDetectionBytes) {
        const qsizetype lastBreak = lines.lastIndexOf('\n');
        if (lastBreak > 0)
            lines.truncate(lastBreak + 1);
    }
    try {
        const CsvReader reader(lines, fileName);
        return csvHeaderFormat(reader.header());
    } catch (const TransferRefusal&) {
        return std::nullopt;
    }
}
