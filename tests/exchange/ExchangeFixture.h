#pragma once

#include "core/SettingKeys.h"
#include "exchange/TMessagesDispatcher.h"
#include "messaging/ContactListRecords.h"
#include "messaging/MessagingServer.h"
#include "store/ServerAddress.h"
#include "store/StoredVariables.h"
#include "tests/support/CatalogueFixture.h"

#include <QSignalSpy>
#include <QStringList>

#include <mutex>

// A catalogue with an account, the scheduler, and a catalogue server stand-in on 127.0.0.1
// whose answers a test sets.
class ExchangeFixture : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // The stand-in serves plain; the TLS tests make servers of their own.
        WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls, 0, rtDWord);
        newCatalogue();
        SetVar(u"UseInternet"_qs, u"1"_qs);
        SetVar(u"login"_qs, u"4242"_qs);
        SetVar(u"password"_qs, u"secret"_qs);
        dispatcher.setLogWriter([this](const QString& line) { log << line; });
        dispatcher.setUrlOpener([this](const QUrl& url) { opened << url; });
        dispatcher.setExchangeTimeout(3000);
        server.setHandler(u"Main"_qs, [this](const Message& m) {
            std::lock_guard lock(mutex);
            received.append(m);
            if (answer)
                return answer(m);
            // A contact-list fetch is answered with an empty list, as a server does.
            return m.code == 3 ? Reply{1, TMM_GetContactList::encodeReply({})} : Reply{1, {}};
        });
        port = server.listen();
        setServerAddress(u"127.0.0.1:%1"_qs.arg(port));
    }
    void TearDown() override
    {
        server.close();
        CatalogueFixture::TearDown();
    }

    // Starts the worker of the lowest pending kind and waits until it has ended.
    bool runNextWorker()
    {
        QSignalSpy finished(&dispatcher, &TMessagesDispatcher::workerFinished);
        dispatcher.Tick();
        if (!dispatcher.busy())
            return false;
        return finished.wait(10000);
    }
    QList<Message> messages()
    {
        std::lock_guard lock(mutex);
        return received;
    }

    TMessagesDispatcher dispatcher;
    MessagingServer server;
    quint16 port = 0;
    std::mutex mutex;
    QList<Message> received;
    std::function<Reply(const Message&)> answer;
    QStringList log;
    QList<QUrl> opened;
};
