#pragma once

#include <QString>

// What the status request answers, from the server's config.
struct ServerStatusConfig {
    QString movedAddress; // host:port the clients move to; empty for none
    qint32 noticeNumber = 0;
    QString noticeText;
    QString noticePage; // opened by the program when http or https
};

struct ServerStatusReply {
    enum Result { Plain = 1, Moved = 2, Notice = 3 };
    int result = Plain;
    QString text;    // the notice (Notice)
    QString address; // the new address (Moved) or the notice's page (Notice)
    qint32 noticeNumber = 0;
};

// A short text of the wire holds 255 bytes of UTF-8: cut at a character's boundary.
QString fitShortText(const QString& text);
// host:port with a port from 1 to 65535.
bool isServerAddress(const QString& address);

// A valid moved address wins over a notice; a notice needs a number above 0 and a text. A moved
// address that is not host:port is never sent: the clients would store it and be lost.
ServerStatusReply serverStatus(const ServerStatusConfig& config);
