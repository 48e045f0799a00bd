#include "TMessagesDispatcher.h"

#include "ExchangeWorker.h"
#include "FriendDownloadTurns.h"
#include "PinnedCertificates.h"
#include "TAddonToContactList.h"
#include "TDeleteFriend.h"
#include "TGetFriendFilms.h"
#include "TGetServerStatus.h"
#include "TRequestContactList.h"
#include "TSendOwmListThread.h"
#include "core/CatalogueError.h"
#include "core/SettingKeys.h"
#include "store/CatalogueDatabase.h"
#include "store/FriendFilmsOperations.h"
#include "store/MovedAccount.h"
#include "store/ServerAddress.h"
#include "store/StoredVariables.h"
#include "store/TransactionGuard.h"

#include <QDebug>
#include <QMetaObject>

#include <algorithm>
#include <memory>
#include <stdexcept>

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

const QString kTick = QStringLiteral("TMessagesDispatcher.Tick");
// Batches of a long upload collected in one read, and about as many marked sent together.
constexpr int kBatchesTogether = 2;
const QString kLogin = QStringLiteral("login");

} // namespace

TMessagesDispatcher::TMessagesDispatcher(QObject* parent)
    : QObject(parent)
{
}

TMessagesDispatcher::~TMessagesDispatcher()
{
    shutdown();
    if (m_worker) {
        // shutdown() was called from within one of its steps; those have ended by now.
        m_worker->wait();
        delete m_worker;
    }
}

void TMessagesDispatcher::shutdown()
{
    // Within a step the transaction is that step's; those batches are then sent again.
    if (!m_closing && m_stepsRunning == 0)
        markStoredUploads();
    m_uploadsAhead.clear();
    m_storedUploads.clear();
    m_closing = true;
    if (!m_worker)
        return;
    m_worker->requestInterruption();
    if (m_stepsRunning > 0)
        return;
    ExchangeWorker* worker = m_worker;
    m_worker = nullptr;
    worker->wait();
    delete worker;
    m_busy = false;
}

void TMessagesDispatcher::Reset()
{
    m_resetSinceStart = true;
    m_uploadFollows = false;
    m_friendFilmsFollow = false;
    m_uploadScanAfter = 0;
    // The catalogue these batches came from is still the one open.
    markStoredUploads();
    m_uploadsAhead.clear();
    m_pending.fill(0);
    m_lastServed.fill(0);
    m_starts = 0;
}

void TMessagesDispatcher::raise(int kind, int by)
{
    if (kind >= 1 && kind <= kKinds)
        m_pending[kind - 1] += by;
    if (kind == kUploadOwnList && by > 0)
        m_uploadFromStart = true;
}

void TMessagesDispatcher::raiseTo(int kind, int count)
{
    if (kind >= 1 && kind <= kKinds)
        m_pending[kind - 1] = std::max(m_pending[kind - 1], count);
    if (kind == kUploadOwnList && count > 0)
        m_uploadFromStart = true;
}

void TMessagesDispatcher::ClearUploads()
{
    m_pending[kUploadOwnList - 1] = 0;
}

void TMessagesDispatcher::pollFriendFilms()
{
    // When the friends cannot be counted, one ask is raised.
    qsizetype friends = 1;
    runLogged(QStringLiteral("TMessagesDispatcher.pollFriendFilms"),
              [&] { friends = std::max<qsizetype>(ReadFriendsToDownload().size(), 1); });
    FriendDownloadTurns::of(catalogue().currentFile).startRound();
    raiseTo(kFriendFilms, int(friends));
}

int TMessagesDispatcher::pending(int kind) const
{
    return kind >= 1 && kind <= kKinds ? m_pending[kind - 1] : 0;
}

void TMessagesDispatcher::writeLog(const QString& text) noexcept
{
    try {
        if (m_writeLog) {
            m_writeLog(text);
            return;
        }
    } catch (...) {
    }
    try {
        qWarning().noquote() << text;
    } catch (...) {
    }
}

void TMessagesDispatcher::logOnce(const QString& source, const QString& text)
{
    auto last = m_lastLogged.find(source);
    if (last != m_lastLogged.end() && *last == text)
        return;
    m_lastLogged.insert(source, text);
    writeLog(text);
}

void TMessagesDispatcher::logCertificateRefusal(const QString& address, const QString& refusal,
                                                const QString& text)
{
    auto last = m_loggedRefusals.find(address);
    if (last != m_loggedRefusals.end() && *last == refusal)
        return;
    m_loggedRefusals.insert(address, refusal);
    writeLog(text);
}

void TMessagesDispatcher::runLogged(const QString& name, const std::function<void()>& body) noexcept
{
    QString failure;
    try {
        body();
        forget(name);
        return;
    } catch (const std::exception& error) {
        failure = exchangeErrorMessage(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    try {
        logOnce(name, QStringLiteral("!! %1 error - %2").arg(name, failure));
    } catch (...) {
    }
}

void TMessagesDispatcher::openUrl(const QUrl& url)
{
    if (m_openUrl)
        m_openUrl(url);
}

TMessagesDispatcher::Account TMessagesDispatcher::readAccount()
{
    Account account;
    try {
        account.login.uniqueCode = GetVarInt(kLogin);
        forget(kLogin);
    } catch (const EConvertError& error) {
        // Sending the password with some other code would hand it to whoever has that code.
        account.valid = false;
        logOnce(kLogin, QStringLiteral("!! %1 error - the stored login is no unique code (%2); only the "
                                       "server status is asked for until the account is set up again")
                            .arg(kTick, error.message()));
        return account;
    }
    account.login.password = GetVar(QStringLiteral("password")).left(LoginBlock::kPasswordUnits);
    return account;
}

int TMessagesDispatcher::nextKind(bool accountValid) const
{
    int best = 0;
    for (int k = 1; k <= kServerStatus; ++k) {
        if (m_pending[k - 1] <= 0 || (!accountValid && needsAccount(k)))
            continue;
        if (best == 0 || m_lastServed[k - 1] < m_lastServed[best - 1])
            best = k;
    }
    return best;
}

ExchangeWorker* TMessagesDispatcher::makeWorker(int kind, const LoginBlock& login)
{
    switch (kind) {
    case kUploadOwnList: {
        const int32_t after = m_uploadFromStart ? 0 : m_uploadScanAfter;
        m_uploadFromStart = false;
        std::unique_ptr<TSendOwmListThread> upload = takeNextUpload(after, login);
        if (!upload) {
            // A collect from the first row would find the batches stored but not marked.
            markStoredUploads();
            upload = std::make_unique<TSendOwmListThread>(*this, login, ServerAddress(), after);
            StepScope inStep(*this);
            upload->collectNow();
        }
        upload->markLater();
        return upload.release();
    }
    case kServerStatus:
        return new TGetServerStatus(*this, login, ServerAddress());
    case kAddFriend:
        return new TAddonToContactList(*this, login, ServerAddress());
    case kContactList:
        return new TRequestContactList(*this, login, ServerAddress());
    case kDeleteFriend:
        return new TDeleteFriend(*this, login, ServerAddress());
    case kFriendFilms:
        return new TGetFriendFilms(*this, login, ServerAddress());
    default:
        return nullptr;
    }
}

void TMessagesDispatcher::collectNextUpload(const TSendOwmListThread& started)
{
    if (!m_uploadsAhead.empty() || !started.full() || m_closing)
        return;
    ++m_collectsAhead;
    StepScope inStep(*this);
    for (auto& batch : TSendOwmListThread::collectAhead(*this, started.login(), started.serverAddress(),
                                                        started.lastScanned(), kBatchesTogether))
        m_uploadsAhead.push_back(std::move(batch));
}

std::unique_ptr<TSendOwmListThread> TMessagesDispatcher::takeNextUpload(qint32 after, const LoginBlock& login)
{
    if (m_uploadsAhead.empty())
        return nullptr;
    std::unique_ptr<TSendOwmListThread> next = std::move(m_uploadsAhead.front());
    m_uploadsAhead.pop_front();
    if (next->scanAfter() == after && next->login() == login && next->serverAddress() == ServerAddress() &&
        next->tls() == serverTlsEnabled())
        return next;
    m_uploadsAhead.clear();
    return nullptr;
}

void TMessagesDispatcher::markStoredUploads(bool all)
{
    std::vector<std::unique_ptr<TSendOwmListThread>> stored;
    stored.swap(m_storedUploads);
    if (stored.empty() || m_closing)
        return;
    StepScope inStep(*this);
    // A batch on its way that has come back goes first: the rest wait for its end.
    const auto back = [this] { return m_worker && m_worker->isFinished(); };
    const size_t done = TSendOwmListThread::markStoredTogether(stored, all ? std::function<bool()>() : back);
    for (size_t i = done; i < stored.size(); ++i)
        m_storedUploads.push_back(std::move(stored[i]));
}

QString TMessagesDispatcher::stateText() const
{
    QString worker = QStringLiteral("none");
    if (m_worker)
        worker = QStringLiteral("%1 %2").arg(m_worker->objectName(),
                                             m_worker->isFinished()  ? QStringLiteral("finished")
                                             : m_worker->isRunning() ? QStringLiteral("running")
                                                                     : QStringLiteral("not started"));
    return QStringLiteral("busy %1, kind %2, worker %3, closing %4, steps %5, starts %6, stored %7, ahead %8")
        .arg(m_busy)
        .arg(m_currentKind)
        .arg(worker)
        .arg(m_closing)
        .arg(m_stepsRunning)
        .arg(m_workersStarted)
        .arg(m_storedUploads.size())
        .arg(m_uploadsAhead.size());
}

void TMessagesDispatcher::Tick()
{
    runLogged(kTick, [this] { startNextWorker(); });
}

void TMessagesDispatcher::startNextWorker()
{
    // A worker that has ended is finished here if the notice of its end has not come: a
    // scheduler left busy would never start another exchange.
    if (m_busy && !m_closing && m_worker && m_worker->isFinished())
        finishWorker();
    if (m_busy || m_closing)
        return;
    Account account;
    {
        // What the last reads found holds while no stored variable can have changed: a batch
        // of a long upload then starts without a transaction of its own.
        if (m_readsSerial != catalogue().variablesSerial) {
            m_useInternet.reset();
            m_account.reset();
            m_readsSerial = catalogue().variablesSerial;
        }
        // The reads share one transaction: each start of one writes to the file.
        std::optional<ScopedCommit> reads;
        const auto inReads = [&] {
            if (!reads)
                reads.emplace(catalogue().transaction);
        };
        if (!m_useInternet) {
            inReads();
            m_useInternet = storedInt(QStringLiteral("UseInternet"));
            // A file whose account went with a Save As copy exchanges no more under it.
            if (*m_useInternet != 0 && accountMovedAway())
                m_useInternet = 0;
        }
        if (*m_useInternet == 0) {
            // Batches collected ahead would be stale by the time the exchange is on again.
            m_uploadsAhead.clear();
            if (reads)
                reads->commit();
            markStoredUploads();
            return;
        }
        if (std::none_of(m_pending.begin(), m_pending.end(), [](int count) { return count > 0; }))
            return;
        if (!m_account) {
            inReads();
            m_account = readAccount();
        }
        account = *m_account;
        if (reads)
            reads->commit();
    }
    const int kind = nextKind(account.valid);
    if (kind == 0) {
        // Kinds 7 to 10 are never raised by the program and start nothing.
        for (int k = kServerStatus + 1; k <= kKinds; ++k) {
            if (m_pending[k - 1] > 0) {
                m_currentKind = k;
                break;
            }
        }
        return;
    }
    m_currentKind = kind;
    m_lastServed[kind - 1] = ++m_starts;
    std::unique_ptr<ExchangeWorker> worker(makeWorker(kind, account.login));
    // A collect step may have let the program close.
    if (m_closing)
        return;
    m_busy = true;
    m_resetSinceStart = false;
    if (!worker) {
        QMetaObject::invokeMethod(this, &TMessagesDispatcher::WorkerDone, Qt::QueuedConnection);
        return;
    }
    // Only the current worker's end counts: one finished at a tick may still send its notice.
    connect(worker.get(), &QThread::finished, this, [this, started = ++m_workersStarted] {
        if (started == m_workersStarted && m_busy)
            WorkerDone();
    });
    worker->start();
    if (!worker->isRunning() && !worker->isFinished()) {
        m_busy = false;
        throw std::runtime_error("the exchange's thread could not be started");
    }
    m_worker = worker.release();
    if (const auto* upload = qobject_cast<const TSendOwmListThread*>(m_worker.data()))
        collectNextUpload(*upload);
}

void TMessagesDispatcher::noteOutcome(int kind, const ExchangeWorker& worker)
{
    switch (worker.outcome()) {
    case ExchangeWorker::Outcome::Answered:
        if (needsAccount(kind) && worker.lastResult() == kLoginRefusedResult)
            m_status.accountRefused();
        else
            m_status.answered(needsAccount(kind));
        break;
    case ExchangeWorker::Outcome::Unreachable:
        m_status.unreachable(worker.serverAddress(), worker.lastError());
        break;
    case ExchangeWorker::Outcome::CertificateRefused:
        // Unless the user has trusted it meanwhile, in the box the refusal opened.
        if (const auto change = worker.refusedCertificate();
            change &&
            PinnedCertificates::pinned(change->address).compare(change->offered, Qt::CaseInsensitive))
            m_status.certificateRefused(*change);
        break;
    case ExchangeWorker::Outcome::NotSent:
    case ExchangeWorker::Outcome::Stopped:
        break;
    }
}

void TMessagesDispatcher::resumeSoon()
{
    // The contact list is asked for in the account's name; the status poll for everyone.
    raise(kContactList);
    raise(kServerStatus);
}

void TMessagesDispatcher::WorkerDone()
{
    // While closing, shutdown() and the destructor take care of the worker.
    if (m_closing)
        return;
    runLogged(QStringLiteral("TMessagesDispatcher.WorkerDone"), [this] { finishWorker(); });
}

void TMessagesDispatcher::finishWorker()
{
    bool followUp = false;
    int32_t scanned = 0;
    ExchangeWorker* finished = m_worker;
    TSendOwmListThread* upload = nullptr;
    if (finished) {
        finished->wait();
        noteOutcome(m_currentKind, *finished);
        followUp = finished->followUpWanted();
        upload = qobject_cast<TSendOwmListThread*>(finished);
        if (upload)
            scanned = upload->lastScanned();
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
            runLogged(QStringLiteral("TMainForm.RefreshFriends"), m_refreshFriends);
        break;
    case kUploadOwnList:
    case kServerStatus:
        m_pending[kind - 1] = 0;
        break;
    default:
        break;
    }
    // The next batch of a long upload goes as soon as this one is stored; kinds that wait
    // longer still go first (nextKind), so polls keep their pace.
    if (kind == kUploadOwnList) {
        m_uploadFollows = followUp && !m_resetSinceStart;
        m_uploadScanAfter = m_uploadFollows ? scanned : 0;
        if (!m_uploadFollows)
            m_uploadsAhead.clear();
    }
    if (m_uploadFollows)
        m_pending[kUploadOwnList - 1] = std::max(m_pending[kUploadOwnList - 1], 1);
    if (kind == kFriendFilms)
        m_friendFilmsFollow = followUp && !m_resetSinceStart;
    const bool friendFilmsFollow = m_friendFilmsFollow && m_pending[kFriendFilms - 1] > 0;
    if (upload && upload->stored()) {
        m_storedUploads.emplace_back(upload);
        finished = nullptr;
    }
    if (upload) {
        // A batch collected ahead goes out first, before the batches stored are marked.
        const quint64 collectsBefore = m_collectsAhead;
        if (m_uploadFollows && !m_uploadsAhead.empty() && !m_uploadFromStart &&
            m_uploadsAhead.front()->scanAfter() == scanned)
            Tick();
        // The batches are marked in turns with the collects ahead, so that neither holds up
        // the next start long; a step of that start may have let the program close, and they
        // are then sent again.
        if (!m_uploadFollows)
            markStoredUploads();
        else if (m_collectsAhead == collectsBefore && m_storedUploads.size() >= size_t(kBatchesTogether))
            // Never more than a few wait: each would be sent again after a kill.
            markStoredUploads(m_storedUploads.size() > size_t(2 * kBatchesTogether));
    }
    if (finished)
        finished->deleteLater();
    if (m_uploadFollows || friendFilmsFollow)
        QMetaObject::invokeMethod(this, &TMessagesDispatcher::Tick, Qt::QueuedConnection);
    emit workerFinished(kind);
}
