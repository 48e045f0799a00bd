#include "HandlerGuard.h"

#include "MessageDialogs.h"

#include <QDebug>

namespace {

bool showing = false;
std::function<void(const QString&)> errorLog;

} // namespace

void setHandlerErrorLog(std::function<void(const QString&)> log)
{
    errorLog = std::move(log);
}

bool handlerErrorShowing()
{
    return showing;
}

void logErrorDetail(const CatalogueError& error)
{
    if (error.detail().isEmpty())
        return;
    const QString line = error.message() + QStringLiteral(" -- ") + error.detail();
    if (errorLog)
        errorLog(line);
    else
        qWarning().noquote() << line;
}

void reportHandlerError(const QString& message)
{
    if (showing) {
        if (errorLog)
            errorLog(QStringLiteral("!! ") + message);
        else
            qWarning().noquote() << message;
        return;
    }
    showing = true;
    try {
        ShowError(message);
    } catch (...) {
    }
    showing = false;
}
