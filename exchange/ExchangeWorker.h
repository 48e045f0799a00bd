#pragma once

#include "messaging/LoginBlock.h"
#include "messaging/Message.h"

#include <QString>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class TMessagesDispatcher;
class TrustOnFirstUse;
struct CertificateChange;
struct PreparedRequest;

// One exchange with the catalogue server on a thread of its own. Every catalogue step is
// handed to the main thread, which runs it while the worker waits.
class ExchangeWorker : public QThread {
    Q_OBJECT

public:
    // Takes the TLS setting and the server's pinned certificate as they stand now.
    ExchangeWorker(TMessagesDispatcher& dispatcher, const char* className, LoginBlock login,
                   QString serverAddress);
    ~ExchangeWorker() override;

    const char* className() const { return m_className; }
    const LoginBlock& login() const { return m_login; }
    const QString& serverAddress() const { return m_serverAddress; }
    bool tls() const { return m_tls; }
    QString destination() const;
    // Read once the worker has ended: its kind has more work at once, which should not wait
    // for the next timer.
    virtual bool followUpWanted() const { return false; }

    // How the worker's last send went; read on the main thread once the worker has ended.
    enum class Outcome { NotSent, Answered, Unreachable, CertificateRefused, Stopped };
    Outcome outcome() const { return m_outcome; }
    // The server's result code when it answered; the error's message when it was not reached.
    qint32 lastResult() const { return m_lastResult; }
    const QString& lastError() const { return m_lastError; }
    // The certificate refused, when the outcome says so.
    std::optional<CertificateChange> refusedCertificate() const;

protected:
    // The exchange itself; an error it raises is logged at the worker's level.
    virtual void work() = 0;

    // Runs a collect or apply step on the main thread inside the shared transaction, which
    // is committed also when the step fails. A failing step logs its own error and returns
    // false.
    bool runStep(const char* stepName, const std::function<void()>& step);
    // The same, for a step that is already on the main thread.
    bool runStepHere(const char* stepName, const std::function<void()>& step);
    // Runs on the main thread and waits; an error there comes back here. When the worker is
    // asked to stop (the program closes) before the main thread has begun the job, the job is
    // dropped and this raises MessagingError (Aborted); a closing program refuses it the same way.
    void runOnMainThread(const std::function<void()>& job);
    void log(const QString& text);
    // The one exchange with the server: over TLS unless the setting turns it off, the
    // certificate checked against the address's pin before anything is sent. A certificate
    // met for the first time is pinned; a refused one raises (and so is logged) and the user
    // is told of it once.
    Reply send(const Message& message);
    // The same for a request made ready before (see MessagingClient::prepare).
    Reply send(const PreparedRequest& request);
    // The message of a request record that carries the worker's login and nothing else, with
    // the reply's payload asked for.
    template <typename Request> Message loginOnlyRequest(qint32 code) const
    {
        Request request;
        request.login = m_login;
        Message message;
        message.code = code;
        message.replyData = true;
        message.data = request.encode();
        return message;
    }

    TMessagesDispatcher& m_dispatcher;
    const LoginBlock m_login;
    const QString m_serverAddress;

private:
    void run() override;

    void keepFirstCertificate() noexcept;
    // Lets the next refusal of the server's certificate be logged once the certificate passed.
    void noteCertificatePassed() noexcept;

    const char* m_className;
    const bool m_tls;
    std::shared_ptr<TrustOnFirstUse> m_certificates;
    Outcome m_outcome = Outcome::NotSent;
    qint32 m_lastResult = 0;
    QString m_lastError;
};

// The message of an error of the exchange or the catalogue, as the log shows it.
QString exchangeErrorMessage(const std::exception& error);
