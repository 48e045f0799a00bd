#include "TSendOwmListThread.h"

#include "CatalogueDatabase.h"
#include "CatalogueError.h"
#include "MessagingClient.h"
#include "ReplaceableTexts.h"
#include "TMessagesDispatcher.h"

TSendOwmListThread::TSendOwmListThread(TMessagesDispatcher& dispatcher, LoginBlock login,
                                       QString serverAddress)
    : ExchangeWorker(dispatcher, "TSendOwmListThread", std::move(login), std::move(serverAddress))
{
}

void TSendOwmListThread::GetList()
{
    CatalogueQuery& q = catalogue().query;
    m_batch = {};
    q.setSql(QStringLiteral("select * from FILM_PROPERTIES where SEND_STATUS=0 AND FRIEND_ID_LNK=0"));
    q.open();
    while (!q.eof() && m_batch.properties.size() < kMaxBatch) {
        m_batch.properties.append(TPropertiesSend::fromRow(q));
        q.next();
    }
    m_dispatcher.ClearUploads();
    q.close();

    const QList<TPropertiesSend> properties = m_batch.properties;
    for (const TPropertiesSend& p : properties) {
        if (m_batch.hasFilm(p.titleId))
            continue;
        q.setSql(QStringLiteral("select * from All_Films where Id =:val1"));
        q.bind(0, p.titleId);
        q.open();
        if (q.eof())
            throw EEmptyResult(formatTxt(TextId::ErrAddFilm, QStringLiteral("1")));
        m_batch.films.append(TFilmSend::fromRow(q));
        q.close();
    }
}

void TSendOwmListThread::UpdateSendStatus()
{
    CatalogueQuery& q = catalogue().query;
    // A row changed after it was collected still waits for its next upload: only rows that
    // hold what the server received are marked sent.
    for (const TPropertiesSend& sent : m_batch.properties) {
        q.setSql(QStringLiteral("select * from FILM_PROPERTIES where PROPERTIES_ID=:val1"));
        q.bind(0, sent.propertiesId);
        q.open();
        const bool unchanged = !q.eof() && TPropertiesSend::fromRow(q).encode() == sent.encode();
        q.close();
        if (!unchanged)
            continue;
        q.setSql(QStringLiteral("Update FILM_PROPERTIES SET SEND_STATUS=1 where PROPERTIES_ID=:val1"));
        q.bind(0, sent.propertiesId);
        q.execute();
        q.close();
    }
    for (const TFilmSend& sent : m_batch.films) {
        q.setSql(QStringLiteral("select * from All_Films where Id =:val1"));
        q.bind(0, sent.id);
        q.open();
        const bool unchanged = !q.eof() && TFilmSend::fromRow(q).encode() == sent.encode();
        q.close();
        if (!unchanged)
            continue;
        q.setSql(QStringLiteral("Update All_Films SET SEND_STATUS=1 where ID=:val1"));
        q.bind(0, sent.id);
        q.execute();
        q.close();
    }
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
    MessagingClient client;
    client.setTimeout(m_dispatcher.exchangeTimeout());
    const Reply reply = client.send(destination(), message);
    if (reply.result == 1)
        runStep("UpdateSendStatus", [this] { UpdateSendStatus(); });
}
