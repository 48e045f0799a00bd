#pragma once

#include <QApplication>

// Shows an error that no handler caught in a message box and lets the program go on.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
