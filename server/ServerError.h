#pragma once

#include <QString>

#include <stdexcept>

// A failure of the server's database or of its set-up; the request handler answers with a
// failure result and logs the message.
class ServerError : public std::runtime_error {
public:
    explicit ServerError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromUtf8(what()); }
};
