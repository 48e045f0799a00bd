#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

// Little-endian payload records: integers, the platform date-time double, fixed UTF-16 texts,
// length-prefixed short texts and zero padding.

inline constexpr qsizetype kShortTextSize = 256;

class WireWriter {
public:
    void writeInt16(qint16 value);
    void writeInt32(qint32 value);
    void writeDouble(double value);
    // As days since 30 December 1899; an invalid date-time is written as 0.
    void writeDateTime(const QDateTime& value);
    // `units` UTF-16 units: at most units - 1 of the text's, never half a surrogate pair,
    // then zeros.
    void writeFixedText(const QString& text, int units);
    // A length byte and up to 255 bytes of UTF-8 cut at a character boundary, zero-filled to
    // kShortTextSize bytes.
    void writeShortText(const QString& text);
    void writePadding(qsizetype bytes);
    void writeBytes(QByteArrayView bytes);

    qsizetype size() const { return m_data.size(); }
    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
};

// Reads fields in order; a field that does not fit in what is left raises MessagingError
// (BadPayload) and nothing is read past the end.
class WireReader {
public:
    explicit WireReader(QByteArray data)
        : m_data(std::move(data))
    {
    }

    qint16 readInt16();
    qint32 readInt32();
    double readDouble();
    // Raises for a value that is no date-time between the years 1 and 9999.
    QDateTime readDateTime();
    // The double as it is; 0 (no date) or a date-time between the years 1 and 9999, else it
    // raises.
    double readPlatformDateTime();
    // The units up to the first 0 unit (all of them when there is none); a half of a surrogate
    // pair without its other half becomes U+FFFD.
    QString readFixedText(int units);
    QString readShortText();
    QByteArray readBytes(qsizetype bytes);
    void skip(qsizetype bytes);

    qsizetype position() const { return m_position; }
    qsizetype remaining() const { return m_data.size() - m_position; }
    bool atEnd() const { return remaining() == 0; }

private:
    const char* take(qsizetype bytes, const char* what);

    QByteArray m_data;
    qsizetype m_position = 0;
};
