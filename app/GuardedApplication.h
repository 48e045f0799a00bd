#pragma once

#include <QApplication>

// The last resort for an error that a handler let through: it is written to the log and the
// program goes on. Handlers catch their own errors (HandlerGuard.h) and tell the user there.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
