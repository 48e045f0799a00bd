#include "ExchangeWorker.h"

#include "CatalogueDatabase.h"
#include "CatalogueError.h"
#include "MessagingClient.h"
#include "MessagingError.h"
#include "TMessagesDispatcher.h"
#include "TransactionGuard.h"

#include <QMetaObject>

#include <exception>

namespace {

QString messageOf(const std::exception& error)
{
    if (const auto* m = dynamic_cast<const MessagingError*>(&error))
        return m->message();
    if (const auto* c = dynamic_cast<const CatalogueError*>(&error))
        return c->message();
    return QString::fromUtf8(error.what());
}

} // namespace

ExchangeWorker::ExchangeWorker(TMessagesDispatcher& dispatcher, const char* className, LoginBlock login,
                               QString serverAddress)
    : m_dispatcher(dispatcher)
    , m_login(std::move(login))
    , m_serverAddress(std::move(serverAddress))
    , m_className(className)
{
    setObjectName(QLatin1String(className));
}

QString ExchangeWorker::destination() const
{
    return MessagingClient::transportName() + QLatin1Char(':') + m_serverAddress + QStringLiteral("|Main");
}

void ExchangeWorker::run()
{
    try {
        work();
    } catch (const std::exception& error) {
        try {
            log(QStringLiteral("!! %1 error - %2").arg(QLatin1String(m_className), messageOf(error)));
        } catch (const std::exception&) {
            // The program is closing: nothing can be logged any more.
        }
    }
}

void ExchangeWorker::runOnMainThread(const std::function<void()>& job)
{
    std::exception_ptr failure;
    bool ran = false;
    QMetaObject::invokeMethod(
        &m_dispatcher,
        [&] {
            if (m_dispatcher.closing())
                return;
            ran = true;
            try {
                job();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
    if (!ran)
        throw MessagingError(MessagingErrorKind::Network, QStringLiteral("The program is closing"));
}

bool ExchangeWorker::runStep(const char* stepName, const std::function<void()>& step)
{
    bool ok = true;
    runOnMainThread([&] {
        Catalogue& c = catalogue();
        try {
            ScopedCommit commit(c.transaction);
            step();
            c.query.close();
        } catch (const std::exception& error) {
            ok = false;
            c.query.close();
            m_dispatcher.writeLog(
                QStringLiteral("!! %1.%2 error - %3")
                    .arg(QLatin1String(m_className), QLatin1String(stepName), messageOf(error)));
        }
    });
    return ok;
}

void ExchangeWorker::log(const QString& text)
{
    runOnMainThread([&] { m_dispatcher.writeLog(text); });
}
