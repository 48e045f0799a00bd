#pragma once

#include "TrustOnFirstUse.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

// The result the server answers a request in an account's name with when it does not know the
// code and the password.
inline constexpr qint32 kLoginRefusedResult = 6;

// What the window tells the user of the exchanges with the catalogue server: whether they are
// paused and why, and when the server last answered. Main thread.
class ExchangeStatus : public QObject {
    Q_OBJECT

public:
    enum class Pause { None, CertificateRefused, ServerUnreachable, AccountRefused };

    // The reason shown when several hold: a refused certificate, then an unreachable server
    // (both hide what the server would say of the account), then a refused account.
    Pause pause() const;
    // The address and the error of the last exchange that did not reach the server.
    const QString& unreachableAddress() const { return m_unreachableAddress; }
    const QString& unreachableError() const { return m_unreachableError; }
    // The certificate refused last, until an exchange passes or it is accepted.
    const std::optional<CertificateChange>& refusedCertificate() const { return m_refused; }
    // Invalid until the server has answered once in this run.
    const QDateTime& lastSuccess() const { return m_lastSuccess; }

    // The server answered; `accountAccepted`: a request in the account's name was let through.
    void answered(bool accountAccepted);
    void accountRefused();
    void unreachable(const QString& address, const QString& error);
    void certificateRefused(const CertificateChange& change);
    // The refused certificate was accepted: exchanges are no longer paused for it.
    void certificateAccepted();
    // A new account was stored: what the server said of the old one no longer holds.
    void accountReplaced();

signals:
    void changed();

private:
    std::optional<CertificateChange> m_refused;
    bool m_unreachable = false;
    QString m_unreachableAddress;
    QString m_unreachableError;
    bool m_accountRefused = false;
    QDateTime m_lastSuccess;
};
