#include "RegistrationRecords.h"

#include "Wire.h"

#include <limits>

QByteArray TRegistrationRequest::encode() const
{
    WireWriter out;
    out.writeInt32(LoginBlock::kProtocolVersion);
    out.writeFixedText(nickname, kNicknameUnits);
    out.writeFixedText(password, kPasswordUnits);
    out.writeFixedText(email, kEmailUnits);
    out.writeBytes(QByteArray(1, news ? '\1' : '\0'));
    out.writePadding(1);
    return out.data();
}

RegistrationReply RegistrationReply::decode(qint32 result, const QByteArray& payload)
{
    RegistrationReply reply;
    if (result == 1 && payload.size() >= 4) {
        WireReader in(payload.left(4));
        reply.outcome = Created;
        reply.uniqueCode = in.readInt32();
    } else if (result == 2) {
        reply.outcome = Refused;
        const qsizetype end = payload.indexOf('\0');
        QString text = QString::fromUtf8(end < 0 ? payload : payload.left(end));
        if (text.size() > kMaxReasonLength) {
            qsizetype kept = kMaxReasonLength;
            if (text.at(kept - 1).isHighSurrogate())
                --kept;
            text.truncate(kept);
        }
        reply.reason = text;
    }
    return reply;
}

QByteArray AccountCheckRequest::encode(const LoginBlock& login)
{
    WireWriter out;
    login.write(out);
    out.writeInt32(0);
    out.writeInt32(0);
    return out.data();
}

UniqueCodeText UniqueCodeText::parse(const QString& text)
{
    int base = 10;
    qsizetype start = 0;
    if (text.startsWith(u'$')) {
        base = 16;
        start = 1;
    } else if (text.startsWith(u"0x"_qs, Qt::CaseInsensitive)) {
        base = 16;
        start = 2;
    }
    UniqueCodeText parsed;
    qint64 value = 0;
    qsizetype i = start;
    for (; i < text.size(); ++i) {
        const int digit = QChar(text.at(i)).digitValue();
        const char16_t c = text.at(i).unicode();
        int d = -1;
        if (c < 0x80 && digit >= 0)
            d = digit;
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0)
            break;
        const qint64 next = value * base + d;
        if (next > std::numeric_limits<qint32>::max())
            break;
        value = next;
    }
    parsed.value = static_cast<qint32>(value);
    // Decimal needs a digit; a hexadecimal prefix alone is a number being typed.
    parsed.valid = i == text.size() && (base == 16 || i > start);
    return parsed;
}
