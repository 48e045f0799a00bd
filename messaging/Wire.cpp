#include "Wire.h"

#include "MessagingError.h"
#include "core/PlatformDateTime.h"

#include <QtEndian>

#include <bit>
#include <cmath>

namespace {
// 1 January 0001 and 1 January 10000 in days since 30 December 1899.
constexpr double kFirstDay = -693593.0;
// The upper bound is exclusive: 2958465.99 is still in the year 9999, 2958466 is refused.
constexpr double kPastLastDay = 2958466.0;

[[noreturn]] void outOfRange(double value, qsizetype at)
{
    throw MessagingError(MessagingErrorKind::BadPayload,
                         QStringLiteral("date-time %1 at offset %2 is out of range").arg(value).arg(at));
}

// The bytes are laid out explicitly, so the result does not depend on the byte order of the
// machine.
template <typename T> void append(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    out.append(bytes, sizeof(T));
}
} // namespace

void WireWriter::writeInt16(qint16 value)
{
    append<qint16>(m_data, value);
}

void WireWriter::writeInt32(qint32 value)
{
    append<qint32>(m_data, value);
}

void WireWriter::writeDouble(double value)
{
    append<quint64>(m_data, std::bit_cast<quint64>(value));
}

void WireWriter::writeDateTime(const QDateTime& value)
{
    writeDouble(toPlatformDateTime(value));
}

void WireWriter::writeFixedText(const QString& text, int units)
{
    if (units <= 0)
        return;
    // One unit is reserved for the closing zero. With units = 4 and a text of two letters and a
    // surrogate pair, kept starts at 3, which would split the pair; it drops to 2 and 4 zero bytes
    // follow.
    qsizetype kept = std::min<qsizetype>(text.size(), units - 1);
    if (kept > 0 && kept < text.size() && text.at(kept - 1).isHighSurrogate() &&
        text.at(kept).isLowSurrogate())
        --kept;
    for (qsizetype i = 0; i < kept; ++i)
        append<quint16>(m_data, text.at(i).unicode());
    writePadding(2 * (units - kept));
}

void WireWriter::writeShortText(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // 254 ASCII letters and one 2-byte character make 256 bytes: kept starts at 255, byte 255 is a
    // continuation byte, so kept becomes 254 and the character is left out whole.
    qsizetype kept = std::min<qsizetype>(bytes.size(), kShortTextSize - 1);
    // Back off over continuation bytes so that no character is cut.
    if (kept < bytes.size())
        while (kept > 0 && (static_cast<quint8>(bytes.at(kept)) & 0xC0) == 0x80)
            --kept;
    // kept is at most 255 and fits the length byte; readShortText() casts it back to unsigned, so
    // values over 127 survive.
    m_data.append(static_cast<char>(kept));
    m_data.append(bytes.constData(), kept);
    writePadding(kShortTextSize - 1 - kept);
}

void WireWriter::writePadding(qsizetype bytes)
{
    if (bytes > 0)
        m_data.append(bytes, '\0');
}

void WireWriter::writeBytes(QByteArrayView bytes)
{
    m_data.append(bytes);
}

const char* WireReader::take(qsizetype bytes, const char* what)
{
    // Comparing with what is left, instead of adding to the position, cannot overflow. A refused
    // read leaves the position where it was.
    if (bytes < 0 || bytes > remaining())
        throw MessagingError(MessagingErrorKind::BadPayload,
                             QStringLiteral("payload cut short: %1 needs %2 bytes at offset %3, %4 left")
                                 .arg(QLatin1String(what))
                                 .arg(bytes)
                                 .arg(m_position)
                                 .arg(remaining()));
    const char* at = m_data.constData() + m_position;
    m_position += bytes;
    return at;
}

qint16 WireReader::readInt16()
{
    return qFromLittleEndian<qint16>(take(2, "an int16"));
}

qint32 WireReader::readInt32()
{
    return qFromLittleEndian<qint32>(take(4, "an int32"));
}

double WireReader::readDouble()
{
    return std::bit_cast<double>(qFromLittleEndian<quint64>(take(8, "a double")));
}

QDateTime WireReader::readDateTime()
{
    // Noted before the read moves the position on, so that the error names the field's start.
    const qsizetype at = m_position;
    const double value = readDouble();
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(value >= kFirstDay && value < kPastLastDay))
        outOfRange(value, at);
    return fromPlatformDateTime(value);
}

double WireReader::readPlatformDateTime()
{
    const qsizetype at = m_position;
    const double value = readDouble();
    if (value != 0 && !(value >= kFirstDay && value < kPastLastDay))
        outOfRange(value, at);
    return value;
}

QString WireReader::readFixedText(int units)
{
    const char* at = take(2 * qsizetype(std::max(units, 0)), "a fixed text");
    QString text;
    for (int i = 0; i < units; ++i) {
        const quint16 unit = qFromLittleEndian<quint16>(at + 2 * i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    // A lone half of a surrogate pair would be paired with its neighbour by whatever converts
    // the text next (SQLite swallows the unit after it): it becomes U+FFFD here.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QString WireReader::readShortText()
{
    const char* at = take(kShortTextSize, "a short text");
    const auto length = static_cast<quint8>(at[0]);
    // The length byte cannot exceed 255, and 255 bytes follow it in the block just taken, so no
    // further check is needed.
    return QString::fromUtf8(at + 1, length);
}

QByteArray WireReader::readBytes(qsizetype bytes)
{
    const char* at = take(bytes, "a byte block");
    return QByteArray(at, bytes);
}

void WireReader::skip(qsizetype bytes)
{
    take(bytes, "padding");
}
