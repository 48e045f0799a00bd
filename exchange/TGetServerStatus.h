#pragma once

#include "ExchangeWorker.h"
#include "messaging/ServerStatusRecord.h"

// Polls the server status: a reply can move the program to another server address or
// announce a notice, shown once per number.
class TGetServerStatus : public ExchangeWorker {
    Q_OBJECT

public:
    static constexpr int kMessageCode = 7;
    static constexpr int kNewAddress = 2;
    static constexpr int kNotice = 3;

    TGetServerStatus(TMessagesDispatcher& dispatcher, LoginBlock login, QString serverAddress);

    // The main-thread steps.
    void storeAddress(const TServerStatus& status);
    void showNotice(const TServerStatus& status);

protected:
    void work() override;
};

// True for "host:port" with a port from 1 to 65535: an address the program can reach.
bool isUsableServerAddress(const QString& address);
