#include "GuardedApplication.h"

#include "ProgramLog.h"
#include "core/CatalogueError.h"

#include <QDebug>

namespace {

void logUncaught(const QObject* receiver, const QString& message)
{
    // As the exchange's errors are logged: "!! ", the class, " error - ", the message.
    const QString where =
        receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("event");
    const QString line = QStringLiteral("!! %1 error - %2").arg(where, message);
    // This runs inside a catch block of notify(), so a failing log write must not throw again; the
    // line goes to Qt's warning output instead.
    try {
        WriteLog(line);
    } catch (...) {
        qWarning().noquote() << line;
    }
}

} // namespace

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const CatalogueError& error) {
        logUncaught(receiver, error.detail().isEmpty()
                                  ? error.message()
                                  : error.message() + QStringLiteral(" -- ") + error.detail());
    } catch (const std::exception& error) {
        logUncaught(receiver, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        logUncaught(receiver, QStringLiteral("unknown error"));
    }
    return false;
}
