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
    LoginBlock login;
    QString notice;
    QString address;
    qint32 noticeNumber = 0;

    QByteArray encode() const;
    // A reply lays its bytes over the request that was sent, at most kSize of them: a short
    // reply leaves the rest of the request as it was. Raises MessagingError on bad contents.
    static TServerStatus fromReply(const QByteArray& request, const QByteArray& reply);
};
