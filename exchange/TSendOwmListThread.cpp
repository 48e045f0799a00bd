#include "TSendOwmListThread.h"

#include "CatalogueError.h"
#include "MessagingClient.h"
#include "ReplaceableTexts.h"
#include "TMessagesDispatcher.h"
#include "UploadOperations.h"

#include <QSet>

namespace {

// Copies of each catalogue file already logged as having no title: each is logged once a run.
QSet<QString>& reportedUntitled()
{
    static QSet<QString> reported;
    return reported;
}

} // namespace

TSendOwmListThread::TSendOwmListThread(TMessagesDispatcher& dispatcher, LoginBlock login,
                                       QString serverAddress)
    : ExchangeWorker(dispatcher, "TSendOwmListThread", std::move(login), std::move(serverAddress))
{
}

void TSendOwmListThread::GetList()
{
    m_batch = {};
    const UnsentOwnCopies unsent = ReadUnsentOwnCopies(kMaxBatch);
    m_collected = static_cast<int>(unsent.copies.size());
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

    const QList<TPropertiesSend> properties = m_batch.properties;
    for (const TPropertiesSend& p : properties) {
        if (m_batch.hasFilm(p.titleId))
            continue;
        const std::optional<TFilm> title = ReadFilmTitle(p.titleId);
        if (!title)
            throw EEmptyResult(formatTxt(TextId::ErrAddFilm, QStringLiteral("1")));
        m_batch.films.append(TFilmSend::fromTitle(*title));
    }
}

void TSendOwmListThread::UpdateSendStatus()
{
    // A row changed after it was collected still waits for its next upload: only rows that
    // hold what the server received are marked sent.
    bool marked = false;
    for (const TPropertiesSend& sent : m_batch.properties) {
        const std::optional<TFilmProperties> now = ReadFilmCopy(sent.propertiesId);
        if (now && TPropertiesSend::fromCopy(*now).encode() == sent.encode()) {
            MarkCopySent(sent.propertiesId);
            marked = true;
        }
    }
    for (const TFilmSend& sent : m_batch.films) {
        const std::optional<TFilm> now = ReadFilmTitle(sent.id);
        if (now && TFilmSend::fromTitle(*now).encode() == sent.encode())
            MarkTitleSent(sent.id);
    }
    m_moreMayWait = marked && m_collected >= kMaxBatch;
}

void TSendOwmListThread::work()
{
    // A batch that could not be collected whole is not sent at all.
    if (!runStep("GetList", [this] { GetList(); }))
        return;
    if (m_batch.properties.isEmpty())
        return;
    Message message;
    message.code = kMessageCode;
    message.data = encodeOwnListBatch(m_login, m_batch);
    const Reply reply = send(message);
    if (reply.result == 1)
        runStep("UpdateSendStatus", [this] { UpdateSendStatus(); });
}
