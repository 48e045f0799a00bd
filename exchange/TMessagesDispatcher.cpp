#include "TMessagesDispatcher.h"

#include "CatalogueError.h"
#include "ExchangeWorker.h"
#include "ServerAddress.h"
#include "StoredVariables.h"
#include "TGetServerStatus.h"
#include "TSendOwmListThread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

namespace {

// A stored value that is no number counts as 0: no account, no exchange.
int storedInt(const QString& name)
{
    try {
        return GetVarInt(name);
    } catch (const EConvertError&) {
        return 0;
    }
}

} // namespace

TMessagesDispatcher::TMessagesDispatcher(QObject* parent)
    : QObject(parent)
{
}

TMessagesDispatcher::~TMessagesDispatcher()
{
    // A running worker's catalogue steps are refused from now on; it ends after its network
    // call, within the exchange time-out.
    m_closing = true;
    if (m_worker) {
        while (!m_worker->wait(20))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        delete m_worker;
    }
}

void TMessagesDispatcher::Reset()
{
    m_resetSinceStart = true;
    m_pending.fill(0);
}

void TMessagesDispatcher::raise(int kind, int by)
{
    if (kind >= 1 && kind <= kKinds)
        m_pending[kind - 1] += by;
}

void TMessagesDispatcher::ClearUploads()
{
    m_pending[kUploadOwnList - 1] = 0;
}

int TMessagesDispatcher::pending(int kind) const
{
    return kind >= 1 && kind <= kKinds ? m_pending[kind - 1] : 0;
}

void TMessagesDispatcher::writeLog(const QString& text)
{
    if (m_writeLog)
        m_writeLog(text);
    else
        qWarning().noquote() << text;
}

void TMessagesDispatcher::openUrl(const QUrl& url)
{
    if (m_openUrl)
        m_openUrl(url);
}

LoginBlock TMessagesDispatcher::loginBlock() const
{
    LoginBlock login;
    login.uniqueCode = storedInt(QStringLiteral("login"));
    login.password = GetVar(QStringLiteral("password")).left(LoginBlock::kPasswordUnits);
    return login;
}

ExchangeWorker* TMessagesDispatcher::makeWorker(int kind, const LoginBlock& login)
{
    switch (kind) {
    case kUploadOwnList:
        return new TSendOwmListThread(*this, login, ServerAddress());
    case kServerStatus:
        return new TGetServerStatus(*this, login, ServerAddress());
    default:
        // The friend exchanges are not built yet: they find nothing to do.
        return nullptr;
    }
}

void TMessagesDispatcher::Tick()
{
    if (m_busy || m_closing)
        return;
    if (storedInt(QStringLiteral("UseInternet")) == 0)
        return;
    int kind = 0;
    for (int k = 1; k <= kKinds; ++k) {
        if (m_pending[k - 1] > 0) {
            kind = k;
            break;
        }
    }
    if (kind == 0)
        return;
    const LoginBlock login = loginBlock();
    m_currentKind = kind;
    if (kind > kServerStatus)
        return;
    m_busy = true;
    m_resetSinceStart = false;
    ExchangeWorker* worker = makeWorker(kind, login);
    if (!worker) {
        QMetaObject::invokeMethod(this, &TMessagesDispatcher::WorkerDone, Qt::QueuedConnection);
        return;
    }
    m_worker = worker;
    connect(worker, &QThread::finished, this, &TMessagesDispatcher::WorkerDone);
    worker->start();
}

void TMessagesDispatcher::WorkerDone()
{
    if (m_worker) {
        m_worker->wait();
        m_worker->deleteLater();
        m_worker = nullptr;
    }
    m_busy = false;
    const int kind = m_currentKind;
    switch (kind) {
    case kAddFriend:
    case kDeleteFriend:
    case kFriendFilms:
        m_pending[kind - 1] -= 1;
        break;
    case kContactList:
        m_pending[kind - 1] = 0;
        if (!m_resetSinceStart && m_refreshFriends)
            m_refreshFriends();
        break;
    case kUploadOwnList:
    case kServerStatus:
        m_pending[kind - 1] = 0;
        break;
    default:
        break;
    }
    emit workerFinished(kind);
}
