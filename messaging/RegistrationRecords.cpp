#include "RegistrationRecords.h"

#include "ContactListRecords.h"
#include "MessagingError.h"
#include "Wire.h"
#include "core/ServerText.h"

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

TRegistrationRequest TRegistrationRequest::decode(const QByteArray& payload)
{
    return decodingPayload("registration request", [&] {
        requirePayloadSize(payload.size(), kSize);
        WireReader in(payload);
        const qint32 version = in.readInt32();
        // Tested before the texts are read, since their layout is only known to hold for this
        // version.
        if (version != LoginBlock::kProtocolVersion)
            refusePayload(QStringLiteral("protocol version %1, expected %2")
                              .arg(version)
                              .arg(LoginBlock::kProtocolVersion));
        TRegistrationRequest request;
        request.nickname = in.readFixedText(kNicknameUnits);
        request.password = in.readFixedText(kPasswordUnits);
        request.email = in.readFixedText(kEmailUnits);
        // Any nonzero byte counts as true; the padding byte after it is not looked at.
        request.news = in.readBytes(1).at(0) != '\0';
        return request;
    });
}

RegistrationReply RegistrationReply::decode(qint32 result, const QByteArray& payload)
{
    RegistrationReply reply;
    if (result == kCreatedResult && payload.size() >= 4) {
        WireReader in(payload.left(4));
        const qint32 code = in.readInt32();
        if (code <= 0) {
            reply.fault = QStringLiteral("registration reply refused: unique code %1").arg(code);
            return reply;
        }
        reply.outcome = Created;
        reply.uniqueCode = code;
    } else if (result == kRefusedResult) {
        reply.outcome = Refused;
        const qsizetype end = payload.indexOf('\0');
        QString text = QString::fromUtf8(end < 0 ? payload : payload.left(end));
        if (text.size() > kMaxReasonLength) {
            qsizetype kept = kMaxReasonLength;
            if (text.at(kept - 1).isHighSurrogate())
                --kept;
            text.truncate(kept);
        }
        reply.reason = serverTextToShow(text);
    }
    return reply;
}

RegistrationReply RegistrationReply::created(qint32 uniqueCode)
{
    RegistrationReply reply;
    reply.outcome = Created;
    reply.uniqueCode = uniqueCode;
    return reply;
}

RegistrationReply RegistrationReply::refused(const QString& reason)
{
    RegistrationReply reply;
    reply.outcome = Refused;
    reply.reason = reason;
    return reply;
}

qint32 RegistrationReply::result() const
{
    switch (outcome) {
    case Created:
        return kCreatedResult;
    case Refused:
        return kRefusedResult;
    case Failed:
        break;
    }
    return 0;
}

QByteArray RegistrationReply::encode() const
{
    WireWriter out;
    if (outcome == Created) {
        out.writeInt32(uniqueCode);
    } else if (outcome == Refused) {
        out.writeBytes(reason.toUtf8());
        // The zero byte is the end mark that decode looks for.
        out.writePadding(1);
    }
    return out.data();
}

QByteArray AccountCheckRequest::encode(const LoginBlock& login)
{
    // The check is sent as a contact list fetch that carries the login.
    TMM_GetContactList fetch;
    fetch.login = login;
    return fetch.encode();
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
        // digitValue also knows the digits of other scripts; the bound at 0x80 admits only 0 to 9.
        if (c < 0x80 && digit >= 0)
            d = digit;
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0)
            break;
        const qint64 next = value * base + d;
        // For 2147483648 the loop stops at the last digit with value 214748364; i is then short of
        // the end, which makes the text invalid.
        if (next > std::numeric_limits<qint32>::max())
            break;
        value = next;
    }
    // Holds what was read before the stop: "12a" gives 12 and is invalid, "$1F" gives 1 * 16 + 15
    // = 31 and is valid.
    parsed.value = static_cast<qint32>(value);
    // Decimal needs a digit; a hexadecimal prefix alone is a number being typed.
    parsed.valid = i == text.size() && (base == 16 || i > start);
    return parsed;
}
