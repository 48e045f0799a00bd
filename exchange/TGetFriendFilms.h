#pragma once

#include "ExchangeWorker.h"
#include "messaging/FriendFilmsRecords.h"
#include "store/FriendFilmsOperations.h"

#include <QString>

// Downloads one part of one confirmed friend's list and stores it linked to that friend.
class TGetFriendFilms : public ExchangeWorker {
    Q_OBJECT

public:
    static constexpr int kMessageCode = 6;

    TGetFriendFilms(TMessagesDispatcher& dispatcher, LoginBlock login, QString serverAddress);

    // The main-thread steps, public so that tests can run them alone.
    void GetFriend();
    void RefreshList();

    // The friend chosen by GetFriend; -1 when there is none.
    int32_t friendCode() const { return m_friend.code; }

    // A part was stored: the next ask need not wait for a tick.
    bool followUpWanted() const override { return m_stored; }

protected:
    void work() override;

private:
    // Records the outcome for the friend's turn, on the main thread.
    void noteAsked(bool failed);

    FriendToDownload m_friend{-1, 0, 0};
    QString m_catalogueFile;
    FriendFilmsPart m_part;
    bool m_stored = false;
};
