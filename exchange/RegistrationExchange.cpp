#include "RegistrationExchange.h"

#include "MessagingClient.h"
#include "MessagingError.h"

RegistrationExchange::RegistrationExchange(QString serverAddress, Message message, int timeoutMs,
                                           QObject* parent)
    : QThread(parent)
    , m_destination(MessagingClient::transportName() + QLatin1Char(':') + serverAddress +
                    QStringLiteral("|Main"))
    , m_message(std::move(message))
    , m_timeoutMs(timeoutMs)
{
}

RegistrationExchange::~RegistrationExchange()
{
    requestInterruption();
    wait();
}

void RegistrationExchange::run()
{
    try {
        MessagingClient client;
        client.setTimeout(m_timeoutMs);
        m_reply = client.send(m_destination, m_message);
    } catch (const MessagingError& error) {
        m_error = error.message();
    } catch (const std::exception& error) {
        m_error = QString::fromUtf8(error.what());
    } catch (...) {
        m_error = QStringLiteral("Unknown error");
    }
}
