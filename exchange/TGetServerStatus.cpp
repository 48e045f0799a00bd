#include "TGetServerStatus.h"

#include "TMessagesDispatcher.h"
#include "core/MessageDialogs.h"
#include "core/SettingKeys.h"
#include "messaging/Destination.h"
#include "messaging/MessagingClient.h"
#include "messaging/MessagingError.h"
#include "store/ServerAddress.h"

#include <QHostAddress>
#include <QUrl>

bool isUsableServerAddress(const QString& address)
{
    // A bar separates address from queue in a destination, so one inside the address would change
    // where it is split.
    if (address.isEmpty() || address.contains(QLatin1Char('|')))
        return false;
    // Invisible characters are refused too. The loop sees UTF-16 units, so a character outside the
    // basic plane fails as a surrogate.
    for (QChar c : address) {
        const QChar::Category category = c.category();
        if (c.isSpace() || category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Other_Surrogate)
            return false;
    }
    try {
        const Destination d = parseDestination(MessagingClient::transportName() + QLatin1Char(':') + address +
                                               QStringLiteral("|Main"));
        // A host name must be one the resolver can be asked for.
        const bool named = !QUrl::toAce(d.host).isEmpty() || !QHostAddress(d.host).isNull();
        return !d.host.isEmpty() && d.port != 0 && named;
    } catch (const MessagingError&) {
        return false;
    }
}

TGetServerStatus::TGetServerStatus(TMessagesDispatcher& dispatcher, LoginBlock login, QString serverAddress)
    : ExchangeWorker(dispatcher, "TGetServerStatus", std::move(login), std::move(serverAddress))
{
}

void TGetServerStatus::storeAddress(const TServerStatus& status)
{
    // Storing an address that cannot be reached would cut the program off from every server
    // for good, this one included.
    if (!isUsableServerAddress(status.address)) {
        m_dispatcher.writeLog(QStringLiteral("!! %1 error - the server announced an unusable address \"%2\"; "
                                             "it was ignored")
                                  .arg(QLatin1String(className()), status.address));
        return;
    }
    Settings::server.set(status.address);
    setServerAddress(status.address);
}

void TGetServerStatus::showNotice(const TServerStatus& status)
{
    const int last = Settings::LastMessageId.get();
    if (last >= status.noticeNumber)
        return;
    Settings::LastMessageId.set(status.noticeNumber);
    ShowMsg(status.notice, DialogType::Information, mbOK);
    const QUrl page(status.address, QUrl::StrictMode);
    const QString scheme = page.scheme().toLower();
    if (page.isValid() && !page.host().isEmpty() &&
        (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        m_dispatcher.openUrl(page);
}

void TGetServerStatus::work()
{
    const Message message = loginOnlyRequest<TServerStatus>(kMessageCode);
    const Reply reply = send(message);
    if (reply.result != kNewAddress && reply.result != kNotice)
        return;
    const TServerStatus status = TServerStatus::fromReply(message.data, reply.data);
    runOnMainThread([&] {
        if (reply.result == kNewAddress)
            storeAddress(status);
        else
            showNotice(status);
    });
}
