#include "ExchangeStatusSign.h"

#include "core/ReplaceableTexts.h"
#include "exchange/ExchangeStatus.h"

#include <QLocale>

ExchangeStatusSign::ExchangeStatusSign(ExchangeStatus& status, QWidget* parent)
    : QLabel(parent)
    , m_status(status)
{
    setObjectName(QStringLiteral("ExchangeStatusSign"));
    setTextFormat(Qt::PlainText);
    connect(&m_status, &ExchangeStatus::changed, this, &ExchangeStatusSign::refresh);
    refresh();
}

void ExchangeStatusSign::refresh()
{
    QString reason;
    QString detail;
    switch (m_status.pause()) {
    case ExchangeStatus::Pause::None:
        setText(QString());
        setToolTip(QString());
        hide();
        return;
    case ExchangeStatus::Pause::CertificateRefused: {
        const CertificateChange& change = *m_status.refusedCertificate();
        reason = formatTxt(TextId::TxtExchangePausedCertificate, change.address);
        detail = Txt(TextId::TxtRefusedCertificate) + QLatin1Char(' ') + change.offered;
        break;
    }
    case ExchangeStatus::Pause::ServerUnreachable:
        reason = formatTxt(TextId::TxtExchangePausedUnreachable, m_status.unreachableAddress());
        detail = m_status.unreachableError();
        break;
    case ExchangeStatus::Pause::AccountRefused:
        reason = Txt(TextId::TxtExchangePausedAccount);
        break;
    }
    const QDateTime& last = m_status.lastSuccess();
    const QString when =
        last.isValid() ? formatTxt(TextId::TxtLastExchange, QLocale().toString(last, QLocale::ShortFormat))
                       : Txt(TextId::TxtNoExchangeYet);
    setText(reason + QLatin1Char(' ') + when);
    setToolTip(detail);
    show();
}
