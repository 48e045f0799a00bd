#pragma once

#include "FriendChangeWorker.h"

// Sends one pending deletion (state 3); accepted, the row is in state 4.
class TDeleteFriend : public FriendChangeWorker {
    Q_OBJECT

public:
    static constexpr int kMessageCode = 4;

    TDeleteFriend(TMessagesDispatcher& dispatcher, LoginBlock login, QString serverAddress);

    // The main-thread steps, public so that tests can run them alone.
    void GetDeleteFriendCode() { collect(); }
    void UpdateDeleteStatus() { apply(); }
};
