#include "ExchangeStatus.h"

ExchangeStatus::Pause ExchangeStatus::pause() const
{
    if (m_refused)
        return Pause::CertificateRefused;
    if (m_unreachable)
        return Pause::ServerUnreachable;
    if (m_accountRefused)
        return Pause::AccountRefused;
    return Pause::None;
}

void ExchangeStatus::answered(bool accountAccepted)
{
    m_refused.reset();
    m_unreachable = false;
    m_unreachableError.clear();
    if (accountAccepted)
        m_accountRefused = false;
    m_lastSuccess = QDateTime::currentDateTime();
    emit changed();
}

void ExchangeStatus::accountRefused()
{
    m_refused.reset();
    m_unreachable = false;
    m_unreachableError.clear();
    m_accountRefused = true;
    emit changed();
}

void ExchangeStatus::unreachable(const QString& address, const QString& error)
{
    m_refused.reset();
    m_unreachable = true;
    m_unreachableAddress = address;
    m_unreachableError = error;
    emit changed();
}

void ExchangeStatus::certificateRefused(const CertificateChange& change)
{
    m_refused = change;
    emit changed();
}

void ExchangeStatus::certificateAccepted()
{
    m_refused.reset();
    emit changed();
}

void ExchangeStatus::accountReplaced()
{
    m_accountRefused = false;
    emit changed();
}
