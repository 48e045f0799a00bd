#pragma once

#include "LoginBlock.h"

#include <QByteArray>
#include <QList>
#include <QString>

class WireReader;
class WireWriter;

// One entry of a contact-list reply, 252 bytes:
//   0 242 121 UTF-16 units: the other user's nickname, up to the first 0 unit
// 242   2 not read
// 244   4 int32 the other user's unique code
// 248   2 int16 server status
// 250   2 not read
struct TContactEntry {
    static constexpr qsizetype kSize = 252;
    static constexpr int kNameUnits = 121;
    // What the catalogue's column holds.
    static constexpr int kMaxNickNameUnits = 120;

    QString nickName;
    qint32 code = 0;
    qint16 status = 0;

    friend bool operator==(const TContactEntry&, const TContactEntry&) = default;

    // The nickname is cut to kNameUnits - 1 units.
    void write(WireWriter& out) const;
    // The nickname as it stands, up to its first 0 unit.
    static TContactEntry read(WireReader& in);
};

// The contact record, 60 bytes:
//   0 52 login block
//  52  4 int32 0 for a fetch, 1 for an addition or a deletion
//  56  4 int32 0 for a fetch, else the friend's unique code
// A reply is a 60-byte head that is not read, then the entries.
struct TMM_GetContactList {
    static constexpr qsizetype kSize = 60;
    // More entries than anyone's friends: a reply that lists more is refused whole.
    static constexpr qsizetype kMaxEntries = 5000;
    LoginBlock login;
    qint32 flag = 0;
    qint32 code = 0;
    QList<TContactEntry> entries;

    friend bool operator==(const TMM_GetContactList&, const TMM_GetContactList&) = default;

    QByteArray encode() const;
    // A request of code 2, 3 or 4 as the server receives it: exactly kSize bytes. Raises
    // MessagingError (BadPayload) for another size or a bad login block; the flag and the code
    // are taken as they are.
    static TMM_GetContactList decode(const QByteArray& payload);
    // The server's reply: a head of kSize zero bytes, then the entries.
    static QByteArray encodeReply(const QList<TContactEntry>& entries);
    // The whole entries of a reply; a trailing part shorter than an entry is left out.
    // Nicknames are cut to kMaxNickNameUnits, and a half of a surrogate pair in them becomes
    // U+FFFD. Raises MessagingError (BadPayload) for a reply shorter than the head or one of
    // more than kMaxEntries entries.
    static QList<TContactEntry> decodeReply(const QByteArray& reply);
};

// The friend state (FRIEND_TABLE.ADDED) a server status stands for.
qint16 friendStateForServerStatus(qint16 status);
