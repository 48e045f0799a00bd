#pragma once

#include "LoginBlock.h"

#include <QByteArray>
#include <QString>

// The server status request and reply, 568 bytes:
//   0  52 login block
//  52 256 short text: the notice text (reply 3)
// 308 256 short text: the new server address (reply 2) or the notice page (reply 3)
// 564   4 int32 the notice number (reply 3)
struct TServerStatus {
    static constexpr qsizetype kSize = 568;
    // The results whose reply the program acts on.
    static constexpr qint32 kMovedResult = 2;
    static constexpr qint32 kNoticeResult = 3;
    LoginBlock login;
    QString notice;
    QString address;
    qint32 noticeNumber = 0;

    friend bool operator==(const TServerStatus&, const TServerStatus&) = default;

    // The request, and the server's reply 2 (address) or 3 (notice, page in address, number).
    QByteArray encode() const;
    // A request as the server receives it: exactly kSize bytes. Raises MessagingError
    // (BadPayload) for another size or a bad login block.
    static TServerStatus decode(const QByteArray& payload);
    // A reply lays its bytes over the request that was sent, at most kSize of them: a short
    // reply leaves the rest of the request as it was. Raises MessagingError on bad contents.
    static TServerStatus fromReply(const QByteArray& request, const QByteArray& reply);
};
