#pragma once

#include "FriendChangeWorker.h"

// Sends one pending addition (state 0); accepted, the row is in state 1.
class TAddonToContactList : public FriendChangeWorker {
    Q_OBJECT

public:
    static constexpr int kMessageCode = 2;

    TAddonToContactList(TMessagesDispatcher& dispatcher, LoginBlock login, QString serverAddress);

    // The main-thread steps, public so that tests can run them alone.
    void GetFriendCode() { collect(); }
    void UpdateStatus() { apply(); }
};
