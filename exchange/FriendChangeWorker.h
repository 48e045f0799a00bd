#pragma once

#include "ExchangeWorker.h"

#include <cstdint>

// Sends one pending friend change (an addition or a deletion) and, when the server accepts
// it, marks the row sent unless the user changed it meanwhile.
class FriendChangeWorker : public ExchangeWorker {
    Q_OBJECT

public:
    struct Steps {
        const char* className;
        const char* collectName;
        const char* applyName;
        int kind;
        int messageCode;
        int16_t pendingState;
        int16_t sentState;
    };

    FriendChangeWorker(TMessagesDispatcher& dispatcher, const Steps& steps, LoginBlock login,
                       QString serverAddress);

    // The code to send, or -1 when none is pending.
    int32_t code() const { return m_code; }

protected:
    void collect();
    void apply();
    void work() override;

private:
    const Steps m_steps;
    int32_t m_code = -1;
};
