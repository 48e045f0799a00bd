#pragma once

#include "core/MessageDialogs.h"

#include <QString>

// For its lifetime, takes the error boxes that parts of the window show for their own failures
// (answered OK and not shown), so that a caller can treat them as its own failure. Other boxes
// go to the presenter installed before.
class ErrorBoxCapture final : public MessagePresenter {
public:
    ErrorBoxCapture();
    ~ErrorBoxCapture() override;
    ErrorBoxCapture(const ErrorBoxCapture&) = delete;
    ErrorBoxCapture& operator=(const ErrorBoxCapture&) = delete;

    bool failed() const { return m_failed; }
    // The text of the first error box taken.
    const QString& firstError() const { return m_first; }

    MessageAnswer present(const MessageRequest& request) override;

private:
    MessagePresenter* m_previous = nullptr;
    bool m_failed = false;
    QString m_first;
};
