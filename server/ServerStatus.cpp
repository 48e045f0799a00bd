/*
 * Answers the status request from the server's configuration alone, with a move taking precedence
 * over a notice and a plain reply when neither applies.
 */
#include "ServerStatus.h"

#include <QRegularExpression>

QString fitShortText(const QString& text)
{
    constexpr qsizetype kMaxBytes = 255;
    QString fitted = text;
    // The limit is in UTF-8 bytes but chop() removes UTF-16 units, so the size is taken anew after
    // each cut: 200 two-byte letters are 400 bytes and end as 127 letters, 254 bytes.
    while (fitted.toUtf8().size() > kMaxBytes) {
        fitted.chop(1);
        // A high surrogate at the end means the cut split a pair; its half goes too.
        if (!fitted.isEmpty() && fitted.back().isHighSurrogate())
            fitted.chop(1);
    }
    return fitted;
}

bool isServerAddress(const QString& address)
{
    static const QRegularExpression form(
        QStringLiteral("^([A-Za-z0-9.-]+|\\[[0-9A-Fa-f:.]+\\]):([0-9]{1,5})$"));
    const QRegularExpressionMatch match = form.match(address);
    if (!match.hasMatch() || fitShortText(address) != address)
        return false;
    // Five digits always fit an int; 99999 passes the pattern and fails here.
    const int port = match.captured(2).toInt();
    return port >= 1 && port <= 65535;
}

ServerStatusReply serverStatus(const ServerStatusConfig& config)
{
    ServerStatusReply reply;
    if (isServerAddress(config.movedAddress)) {
        reply.result = ServerStatusReply::Moved;
        reply.address = config.movedAddress;
        return reply;
    }
    if (config.noticeNumber > 0 && !config.noticeText.isEmpty()) {
        reply.result = ServerStatusReply::Notice;
        reply.text = fitShortText(config.noticeText);
        reply.address = fitShortText(config.noticePage);
        reply.noticeNumber = config.noticeNumber;
    }
    return reply;
}
