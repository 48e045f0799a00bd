#pragma once

#include "LoginBlock.h"

#include <QByteArray>
#include <QString>

// The account registration request, 452 bytes, without a login block:
//   0  int32  protocol version (100)
//   4  242    nickname, 121 UTF-16 units
// 246   42    password, 21 UTF-16 units
// 288  162    e-mail address, 81 UTF-16 units
// 450    1    1 when the user wants news of new versions
// 451    1    zero
struct TRegistrationRequest {
    static constexpr qsizetype kSize = 452;
    static constexpr qint32 kMessageCode = 1;
    static constexpr int kNicknameUnits = 121;
    static constexpr int kPasswordUnits = 21;
    static constexpr int kEmailUnits = 81;

    QString nickname;
    QString password;
    QString email;
    bool news = false;

    friend bool operator==(const TRegistrationRequest&, const TRegistrationRequest&) = default;

    QByteArray encode() const;
    // A request as the server receives it: exactly kSize bytes of protocol version 100; the
    // texts up to their first 0 unit, news for any byte other than 0. Raises MessagingError
    // (BadPayload) otherwise.
    static TRegistrationRequest decode(const QByteArray& payload);
};

// What the server answered to a registration.
struct RegistrationReply {
    enum Outcome { Created, Refused, Failed };
    // The server's reason is shown to the user; a longer one is cut.
    static constexpr qsizetype kMaxReasonLength = 500;
    static constexpr qint32 kCreatedResult = 1;
    static constexpr qint32 kRefusedResult = 2;

    Outcome outcome = Failed;
    qint32 uniqueCode = 0;
    QString reason;
    // Why a reply that claims an account was refused; empty otherwise.
    QString fault;

    friend bool operator==(const RegistrationReply&, const RegistrationReply&) = default;

    // Result 1 with at least 4 bytes: the new unique code, which must be above 0. Result 2: the
    // reason, text up to its first zero byte (all of it when there is none), cut at a character
    // boundary. Anything else fails. Never raises.
    static RegistrationReply decode(qint32 result, const QByteArray& payload);

    static RegistrationReply created(qint32 uniqueCode);
    static RegistrationReply refused(const QString& reason);
    // The server's side: the result code (0 for a failure) and the payload that go back.
    // Created: the code as an int32. Refused: the reason in UTF-8 and a 0 byte. Failed: none.
    qint32 result() const;
    QByteArray encode() const;
};

// The contact-list request that checks an existing account: the login block, then two zero
// int32s. The server answers 1 when it knows the code and the password.
struct AccountCheckRequest {
    static constexpr qint32 kMessageCode = 3;
    static constexpr qint32 kAccepted = 1;
    static QByteArray encode(const LoginBlock& login);
};

// The value of a unique-code text: decimal digits, or hexadecimal ones after "$" or "0x".
// `valid` is false when the text is not such a number; the value is then that of the text's
// valid leading part (0 when there is none). A prefix alone ("$", "0x") is taken as a number
// being typed: valid, value 0. A number past the int32 range keeps the digits that fit.
struct UniqueCodeText {
    qint32 value = 0;
    bool valid = false;
    static UniqueCodeText parse(const QString& text);
};
