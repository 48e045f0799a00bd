/*
 * Splits a destination text into transport, host, port and queue, and raises BadDestination with
 * the full text and the reason when a part does not fit. address() joins host and port again for
 * messages.
 */
#include "Destination.h"

#include "MessagingError.h"

namespace {
[[noreturn]] void badDestination(const QString& text, const QString& why)
{
    throw MessagingError(MessagingErrorKind::BadDestination,
                         QStringLiteral("Bad destination \"%1\": %2").arg(text, why));
}
} // namespace

QString Destination::address() const
{
    // Only a host with a colon in it gets brackets, which parseDestination has taken off: "::1"
    // and 80 give "[::1]:80".
    const bool bracket = host.contains(QLatin1Char(':'));
    return bracket ? QStringLiteral("[%1]:%2").arg(host).arg(port)
                   : QStringLiteral("%1:%2").arg(host).arg(port);
}

Destination parseDestination(const QString& text)
{
    // The first colon ends the transport and the last bar starts the queue, so the host may hold
    // colons of its own.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const qsizetype bar = text.lastIndexOf(QLatin1Char('|'));
    if (colon <= 0)
        badDestination(text, QStringLiteral("no transport name"));
    if (bar < 0 || bar < colon)
        badDestination(text, QStringLiteral("no queue name"));

    Destination result;
    result.transport = text.left(colon);
    result.queue = text.mid(bar + 1);
    const QString address = text.mid(colon + 1, bar - colon - 1);
    // The last colon separates the port: "::1:80" gives host "::1" and port "80".
    const qsizetype portColon = address.lastIndexOf(QLatin1Char(':'));
    if (portColon < 0)
        badDestination(text, QStringLiteral("no port"));
    QString host = address.left(portColon);
    if (host.size() >= 2 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty())
        badDestination(text, QStringLiteral("no host"));
    if (result.queue.isEmpty())
        badDestination(text, QStringLiteral("no queue name"));

    const QString portText = address.mid(portColon + 1);
    // Five digits at most keep toInt() from overflowing, and the digit test shuts out signs and
    // spaces. Text that fails becomes port 0, which the range test below refuses.
    bool digits = !portText.isEmpty() && portText.size() <= 5;
    for (QChar c : portText)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int port = digits ? portText.toInt() : 0;
    if (port < 1 || port > 65535)
        badDestination(text, QStringLiteral("port \"%1\" is not 1..65535").arg(portText));

    result.host = host;
    result.port = static_cast<quint16>(port);
    return result;
}
