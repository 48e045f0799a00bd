#pragma once

#include <QByteArray>
#include <QString>

class WireReader;
class WireWriter;

// The 52 bytes at the head of every request but registration:
//   0  int32  protocol version (100)
//   4  int32  the user's unique code
//   8  40     the password's first 20 UTF-16 units as they are, then zeros (no terminator
//             when it has 20 or more)
//  48  4      zero
struct LoginBlock {
    static constexpr qsizetype kSize = 52;
    static constexpr qint32 kProtocolVersion = 100;
    static constexpr int kPasswordUnits = 20;

    qint32 uniqueCode = 0;
    QString password;

    friend bool operator==(const LoginBlock&, const LoginBlock&) = default;

    void write(WireWriter& out) const;
    QByteArray encode() const;
    // Raises MessagingError (BadPayload) for a short buffer or another protocol version.
    static LoginBlock read(WireReader& in);
};
