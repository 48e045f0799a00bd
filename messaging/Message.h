#pragma once

#include <QByteArray>

// One request to a server queue.
struct Message {
    qint32 code = 0;
    qint32 param1 = 0;
    qint32 param2 = 0;
    // The sender wants the reply's payload back.
    bool replyData = false;
    QByteArray data;
};

// The server's answer: the result code and, when the request asked for it, the reply payload.
struct Reply {
    qint32 result = 0;
    QByteArray data;
    // On the server: the answer leaves this long after the handler returned. The connection
    // holds it meanwhile, not the handler's thread.
    int delayMs = 0;
};
