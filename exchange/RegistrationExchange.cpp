#include "RegistrationExchange.h"

#include "core/SettingKeys.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingError.h"
#include "messaging/TlsThreadEnd.h"

RegistrationExchange::RegistrationExchange(QString serverAddress, Message message, int timeoutMs,
                                           QObject* parent)
    : QThread(parent)
    , m_destination(MessagingClient::transportName() + QLatin1Char(':') + serverAddress +
                    QStringLiteral("|Main"))
    , m_message(std::move(message))
    , m_timeoutMs(timeoutMs)
    , m_tls(serverTlsEnabled())
{
    if (m_tls)
        m_certificates = std::make_shared<TrustOnFirstUse>(serverAddress);
}

std::optional<CertificateChange> RegistrationExchange::finishCertificateCheck()
{
    // Without TLS there is no policy object, hence nothing to pin or refuse.
    if (!m_certificates)
        return std::nullopt;
    m_certificates->keepFirstMeeting();
    return m_certificates->refusal();
}

RegistrationExchange::~RegistrationExchange()
{
    requestInterruption();
    // Destroying a QThread that still runs aborts the program, and run() still uses the members.
    wait();
}

void RegistrationExchange::run()
{
    const TlsThreadEnd tlsEnd;
    try {
        MessagingClient client;
        client.setTimeout(m_timeoutMs);
        client.setTls(m_tls);
        client.setCertificatePolicy(m_certificates);
        m_reply = client.send(m_destination, m_message);
    } catch (const MessagingError& error) {
        m_error = error.message();
    } catch (const std::exception& error) {
        m_error = QString::fromUtf8(error.what());
    } catch (...) {
        m_error = QStringLiteral("Unknown error");
    }
}
