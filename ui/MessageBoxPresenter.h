#pragma once

#include "core/MessageDialogs.h"

// Shows the shared message dialogs as QMessageBox, with a check box when one is asked for.
class MessageBoxPresenter final : public MessagePresenter {
public:
    MessageAnswer present(const MessageRequest& request) override;
};
