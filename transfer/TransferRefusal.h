#pragma once

#include <QString>

#include <stdexcept>

// A whole file that cannot be imported (no CSV, binary data, a line too long, a ZIP that is no
// export...), with the message shown to the user. Nothing of such a file is taken.
class TransferRefusal : public std::runtime_error {
public:
    explicit TransferRefusal(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};
