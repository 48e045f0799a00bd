/*
 * Calls fb_interpret repeatedly, each call moving the cursor past one message, until it returns 0.
 */
#include "EngineStatus.h"

#include <QStringList>

QString engineStatusText(const ISC_STATUS* status)
{
    QStringList parts;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(buffer, sizeof(buffer), &cursor) > 0)
        parts << QString::fromUtf8(buffer);
    return parts.join(QStringLiteral(" - "));
}
