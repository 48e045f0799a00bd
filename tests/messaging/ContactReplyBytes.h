#pragma once

#include "messaging/ContactListRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

// Contact-list replies laid out byte by byte, independently of the codec under test.
struct ContactReplyEntry {
    qint32 code = 0;
    qint16 status = 0;
    QString nickName;
};

// One 252-byte entry with the nickname's units as given (no terminator when there are 121).
inline QByteArray contactEntryBytes(const ContactReplyEntry& e)
{
    QByteArray bytes(TContactEntry::kSize, '\xEE');
    for (int i = 0; i < TContactEntry::kNameUnits; ++i) {
        const quint16 unit = i < e.nickName.size() ? e.nickName.at(i).unicode() : 0;
        qToLittleEndian<quint16>(unit, bytes.data() + 2 * i);
    }
    qToLittleEndian<qint32>(e.code, bytes.data() + 244);
    qToLittleEndian<qint16>(e.status, bytes.data() + 248);
    return bytes;
}

inline QByteArray contactReply(const QList<ContactReplyEntry>& entries)
{
    QByteArray reply(TMM_GetContactList::kSize, '\x55');
    for (const ContactReplyEntry& e : entries)
        reply += contactEntryBytes(e);
    return reply;
}
