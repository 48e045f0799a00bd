#include "ExchangeWorker.h"

#include "CertificateChangeNotice.h"
#include "PinnedCertificates.h"
#include "TMessagesDispatcher.h"
#include "TrustOnFirstUse.h"
#include "core/CatalogueError.h"
#include "core/HandlerGuard.h"
#include "core/SettingKeys.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingError.h"
#include "messaging/TlsThreadEnd.h"
#include "store/CatalogueDatabase.h"
#include "store/TransactionGuard.h"

#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

QString exchangeErrorMessage(const std::exception& error)
{
    if (const auto* m = dynamic_cast<const MessagingError*>(&error))
        return m->message();
    // The log keeps the engine's own text of a failure that a box would put in plain words.
    if (const auto* c = dynamic_cast<const CatalogueError*>(&error))
        return c->detail().isEmpty() ? c->message() : c->message() + QStringLiteral(" -- ") + c->detail();
    return QString::fromUtf8(error.what());
}

ExchangeWorker::ExchangeWorker(TMessagesDispatcher& dispatcher, const char* className, LoginBlock login,
                               QString serverAddress)
    : m_dispatcher(dispatcher)
    , m_login(std::move(login))
    , m_serverAddress(std::move(serverAddress))
    , m_className(className)
    , m_tls(serverTlsEnabled())
{
    setObjectName(QLatin1String(className));
    // Without TLS this pointer stays null, so code that uses it tests it first.
    if (m_tls)
        m_certificates = std::make_shared<TrustOnFirstUse>(m_serverAddress);
}

ExchangeWorker::~ExchangeWorker() = default;

std::optional<CertificateChange> ExchangeWorker::refusedCertificate() const
{
    if (m_outcome != Outcome::CertificateRefused || !m_certificates)
        return std::nullopt;
    return m_certificates->refusal();
}

QString ExchangeWorker::destination() const
{
    return MessagingClient::transportName() + QLatin1Char(':') + m_serverAddress + QStringLiteral("|Main");
}

void ExchangeWorker::run()
{
    const TlsThreadEnd tlsEnd;
    try {
        work();
        noteCertificatePassed();
    } catch (const std::exception& error) {
        if (isInterruptionRequested())
            return; // stopped: the program is closing and nothing can be logged any more
        noteCertificatePassed();
        try {
            const QString line = QStringLiteral("!! %1 error - %2")
                                     .arg(QLatin1String(m_className), exchangeErrorMessage(error));
            if (m_certificates && m_certificates->refusal()) {
                // Every exchange meets the same refusal until the user or the server acts.
                const CertificateChange& change = *m_certificates->refusal();
                const QString refusal = change.pinned.toUpper() + QLatin1Char('|') + change.offered.toUpper();
                runOnMainThread([&] {
                    m_dispatcher.logCertificateRefusal(PinnedCertificates::key(change.address), refusal,
                                                       line);
                });
            } else {
                log(line);
            }
        } catch (const std::exception&) {
            // The program is closing: nothing can be logged any more.
        }
    }
}

void ExchangeWorker::noteCertificatePassed() noexcept
{
    if (!m_certificates || !m_certificates->passed())
        return;
    try {
        runOnMainThread([this] { m_dispatcher.certificatePassed(PinnedCertificates::key(m_serverAddress)); });
    } catch (const std::exception&) {
        // Stopped: the next refusal is logged anyway once the program runs again.
    }
}

namespace {

// A job handed to the main thread. The worker waits for it unless it is asked to stop before
// the main thread has begun it; the job is then dropped and never runs.
struct MainThreadCall {
    // The state changes only under the mutex, and only Waiting can turn into Running or Dropped,
    // so the two threads cannot both decide a job's fate. The fields refused and failure are
    // written before Done is set under the lock, and the worker reads them only after seeing Done.
    enum class State { Waiting, Running, Done, Dropped };
    std::mutex mutex;
    std::condition_variable finished;
    State state = State::Waiting;
    bool refused = false;
    std::exception_ptr failure;
};

} // namespace

void ExchangeWorker::runOnMainThread(const std::function<void()>& job)
{
    // Shared with the queued lambda, because a worker that gives up leaves this function while the
    // lambda is still in the queue.
    auto call = std::make_shared<MainThreadCall>();
    TMessagesDispatcher* dispatcher = &m_dispatcher;
    QMetaObject::invokeMethod(
        dispatcher,
        [call, job, dispatcher] {
            {
                std::lock_guard lock(call->mutex);
                // The worker has dropped the job. What the job captured by reference may be gone
                // by now, so it must not be called.
                if (call->state != MainThreadCall::State::Waiting)
                    return;
                call->state = MainThreadCall::State::Running;
            }
            if (dispatcher->closing()) {
                call->refused = true;
            } else {
                TMessagesDispatcher::StepScope inStep(*dispatcher);
                try {
                    job();
                } catch (...) {
                    // Kept so that it can be raised again on the worker's thread instead of
                    // escaping into the main event loop.
                    call->failure = std::current_exception();
                }
            }
            std::lock_guard lock(call->mutex);
            call->state = MainThreadCall::State::Done;
            call->finished.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(call->mutex);
    while (call->state != MainThreadCall::State::Done) {
        // Only a job not yet begun can be abandoned. Once it is running the worker has to stay,
        // since jobs such as the one in runStep() refer to variables on its stack.
        if (call->state == MainThreadCall::State::Waiting && isInterruptionRequested()) {
            call->state = MainThreadCall::State::Dropped;
            throw MessagingError(MessagingErrorKind::Aborted, QStringLiteral("The exchange was stopped"));
        }
        // An interruption request does not wake the condition variable, so the wait ends every 20
        // ms to look for one.
        call->finished.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (call->failure)
        std::rethrow_exception(call->failure);
    if (call->refused)
        throw MessagingError(MessagingErrorKind::Aborted, QStringLiteral("The program is closing"));
}

bool ExchangeWorker::runStep(const char* stepName, const std::function<void()>& step)
{
    bool ok = true;
    runOnMainThread([&] { ok = runStepHere(stepName, step); });
    return ok;
}

bool ExchangeWorker::runStepHere(const char* stepName, const std::function<void()>& step)
{
    Catalogue& c = catalogue();
    try {
        ScopedCommit commit(c.transaction);
        step();
        // The shared query is closed before the commit, and again in the handler, so no step
        // leaves it open for the next one.
        c.query.close();
        // A commit that fails is this step's error.
        commit.commit();
    } catch (const std::exception& error) {
        c.query.close();
        m_dispatcher.writeLog(
            QStringLiteral("!! %1.%2 error - %3")
                .arg(QLatin1String(m_className), QLatin1String(stepName), exchangeErrorMessage(error)));
        return false;
    }
    return true;
}

void ExchangeWorker::log(const QString& text)
{
    runOnMainThread([&] { m_dispatcher.writeLog(text); });
}

Reply ExchangeWorker::send(const Message& message)
{
    return send(MessagingClient::prepare(destination(), message));
}

Reply ExchangeWorker::send(const PreparedRequest& request)
{
    MessagingClient client;
    client.setTimeout(m_dispatcher.exchangeTimeout());
    client.setTls(m_tls);
    client.setCertificatePolicy(m_certificates);
    Reply reply;
    try {
        reply = client.send(request);
    } catch (const MessagingError& error) {
        m_lastError = error.message();
        if (error.kind() == MessagingErrorKind::Aborted || isInterruptionRequested())
            m_outcome = Outcome::Stopped;
        else if (error.kind() == MessagingErrorKind::CertificateRefused && m_certificates &&
                 m_certificates->refusal())
            m_outcome = Outcome::CertificateRefused;
        else
            m_outcome = Outcome::Unreachable;
        // The handshake may have passed before the exchange failed.
        keepFirstCertificate();
        if (error.kind() == MessagingErrorKind::CertificateRefused && m_certificates &&
            m_certificates->refusal()) {
            // Not waited for: the worker ends while the user makes up his mind.
            QMetaObject::invokeMethod(
                &m_dispatcher,
                [dispatcher = &m_dispatcher, change = *m_certificates->refusal()] {
                    if (!dispatcher->closing())
                        guarded([&] {
                            if (tellOnceOfNewCertificate(change))
                                dispatcher->status().certificateAccepted();
                        });
                },
                Qt::QueuedConnection);
        }
        throw;
    }
    m_outcome = Outcome::Answered;
    m_lastResult = reply.result;
    m_lastError.clear();
    keepFirstCertificate();
    return reply;
}

// Failures end here in a log line. An exception let out would hide the error send() is handling or
// lose a reply that has already arrived, and noexcept would turn it into program termination.
void ExchangeWorker::keepFirstCertificate() noexcept
{
    if (!m_certificates || !m_certificates->metFirstTime())
        return;
    try {
        runOnMainThread([this] { m_certificates->keepFirstMeeting(); });
    } catch (const std::exception& error) {
        if (!isInterruptionRequested())
            try {
                log(QStringLiteral("!! %1 error - the server's certificate was not kept: %2")
                        .arg(QLatin1String(m_className), exchangeErrorMessage(error)));
            } catch (const std::exception&) {
            }
    }
}
