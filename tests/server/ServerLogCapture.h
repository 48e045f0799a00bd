#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Keeps the server's log lines (category "reelbook.server") while it lives; every other line
// goes on to the handler that was there before. One at a time.
class ServerLogCapture {
public:
    ServerLogCapture()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        previous() = qInstallMessageHandler(&capture);
    }
    ~ServerLogCapture() { qInstallMessageHandler(previous()); }
    ServerLogCapture(const ServerLogCapture&) = delete;
    ServerLogCapture& operator=(const ServerLogCapture&) = delete;

    QStringList captured() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler p = nullptr;
        return p;
    }
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (context.category && QLatin1String(context.category) == QLatin1String("reelbook.server")) {
            QMutexLocker lock(&mutex());
            lines() << text;
            return;
        }
        if (const QtMessageHandler next = previous())
            next(type, context, text);
    }
};
