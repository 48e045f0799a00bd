#include "TSendOwmListThread.h"

#include "TMessagesDispatcher.h"
#include "core/CatalogueError.h"
#include "core/ReplaceableTexts.h"
#include "messaging/MessagingClient.h"
#include "store/CatalogueDatabase.h"
#include "store/UploadOperations.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace {

// Copies of each catalogue file already logged as having no title: each is logged once a run.
QSet<QString>& reportedUntitled()
{
    static QSet<QString> reported;
    return reported;
}

} // namespace

TSendOwmListThread::TSendOwmListThread(TMessagesDispatcher& dispatcher, LoginBlock login,
                                       QString serverAddress, int32_t scanAfter)
    : ExchangeWorker(dispatcher, "TSendOwmListThread", std::move(login), std::move(serverAddress))
    , m_scanAfter(scanAfter)
    , m_lastScanned(scanAfter)
{
}

void TSendOwmListThread::GetList()
{
    takeCollected(ReadUnsentOwnCopies(kMaxBatch, m_scanAfter));
}

void TSendOwmListThread::takeCollected(const UnsentOwnCopies& unsent)
{
    m_batch = {};
    m_collected = static_cast<int>(unsent.copies.size());
    m_lastScanned = unsent.lastId;
    m_copyVersions = unsent.copyVersions;
    m_titleVersions = unsent.titleVersions;
    m_catalogueFile = unsent.catalogueFile;
    // A copy without its title can never be sent; the others go without it.
    for (int32_t id : unsent.untitled) {
        const QString key = unsent.catalogueFile + QLatin1Char('\n') + QString::number(id);
        if (reportedUntitled().contains(key))
            continue;
        reportedUntitled().insert(key);
        m_dispatcher.writeLog(
            QStringLiteral("!! %1.GetList error - %2 (copy %3 has no title and is not sent)")
                .arg(QLatin1String(className()), formatTxt(TextId::ErrAddFilm, QStringLiteral("1")))
                .arg(id));
    }
    for (const TFilmProperties& copy : unsent.copies)
        m_batch.properties.append(TPropertiesSend::fromCopy(copy));
    m_dispatcher.ClearUploads();

    QHash<int32_t, const TFilm*> titles;
    for (const TFilm& title : unsent.titles)
        titles.insert(title.id, &title);
    for (const TPropertiesSend& p : std::as_const(m_batch.properties)) {
        if (m_batch.hasFilm(p.titleId))
            continue;
        const TFilm* title = titles.value(p.titleId);
        if (!title)
            throw EEmptyResult(formatTxt(TextId::ErrAddFilm, QStringLiteral("1")));
        m_batch.films.append(TFilmSend::fromTitle(*title));
    }
}

void TSendOwmListThread::UpdateSendStatus()
{
    // Rows of another catalogue opened meanwhile were never sent.
    if (catalogue().currentFile != m_catalogueFile)
        return;
    // A row changed after it was collected still waits for its next upload: only rows that
    // hold what the server received are marked sent.
    MarkCopiesSentUnchanged(m_copyVersions);
    MarkTitlesSentUnchanged(m_titleVersions);
}

std::vector<std::unique_ptr<TSendOwmListThread>>
TSendOwmListThread::collectAhead(TMessagesDispatcher& dispatcher, const LoginBlock& login,
                                 const QString& serverAddress, int32_t scanAfter, int count)
{
    std::vector<std::unique_ptr<TSendOwmListThread>> batches;
    batches.push_back(std::make_unique<TSendOwmListThread>(dispatcher, login, serverAddress, scanAfter));
    TSendOwmListThread& first = *batches.front();
    first.m_collectedBeforeStart = true;
    first.m_collectFailed = !first.runStepHere("GetList", [&] {
        const QList<UnsentOwnCopies> parts =
            SplitUnsentOwnCopies(ReadUnsentOwnCopies(kMaxBatch * count, scanAfter), kMaxBatch, scanAfter);
        first.takeCollected(parts.constFirst());
        first.prepareAhead();
        for (qsizetype i = 1; i < parts.size(); ++i) {
            auto next = std::make_unique<TSendOwmListThread>(dispatcher, login, serverAddress,
                                                             batches.back()->lastScanned());
            next->m_collectedBeforeStart = true;
            next->takeCollected(parts[i]);
            next->prepareAhead();
            batches.push_back(std::move(next));
        }
    });
    if (first.m_collectFailed)
        batches.resize(1);
    return batches;
}

size_t TSendOwmListThread::markStoredTogether(const std::vector<std::unique_ptr<TSendOwmListThread>>& ended,
                                              const std::function<bool()>& enough)
{
    size_t done = 0;
    if (ended.empty())
        return done;
    const bool marked = ended.front()->runStepHere("UpdateSendStatus", [&] {
        while (done < ended.size()) {
            if (ended[done]->m_stored)
                ended[done]->UpdateSendStatus();
            ++done;
            if (enough && enough())
                break;
        }
    });
    // After a failure the rest are sent again, as the rows a failed mark did not reach are.
    return marked ? done : ended.size();
}

PreparedRequest TSendOwmListThread::request() const
{
    Message message;
    message.code = kMessageCode;
    message.data = encodeOwnListBatch(m_login, m_batch);
    return MessagingClient::prepare(destination(), message);
}

void TSendOwmListThread::prepareAhead()
{
    if (m_batch.properties.isEmpty())
        return;
    // Encoding and compressing a batch take the worker a good part of a millisecond: done
    // now, while the batch before it is on its way, they are ready when its turn comes.
    m_request = std::async(std::launch::async, [this] { return request(); });
}

void TSendOwmListThread::collectNow()
{
    m_collectedBeforeStart = true;
    m_collectFailed = !runStepHere("GetList", [this] { GetList(); });
}

void TSendOwmListThread::work()
{
    // A batch that could not be collected whole is not sent at all.
    if (m_collectedBeforeStart ? m_collectFailed : !runStep("GetList", [this] { GetList(); }))
        return;
    if (m_batch.properties.isEmpty())
        return;
    const Reply reply = send(m_request.valid() ? m_request.get() : request());
    m_stored = reply.result == 1;
    if (m_stored && !m_markLater)
        runStep("UpdateSendStatus", [this] { UpdateSendStatus(); });
}
