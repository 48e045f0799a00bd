#pragma once

#include <QString>

// A parsed destination text: "<transport>:<host>:<port>|<queue>".
struct Destination {
    QString transport;
    QString host;
    quint16 port = 0;
    QString queue;

    // "host:port", as messages name the peer.
    QString address() const;
};

// Raises MessagingError (BadDestination) when a part is missing or the port is not 1..65535.
// A bracketed host ("[::1]") loses its brackets.
Destination parseDestination(const QString& text);
