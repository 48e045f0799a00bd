#include "CertificateChangeNotice.h"

#include "PinnedCertificates.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"

#include <QSet>

namespace {

QSet<QString>& told()
{
    static QSet<QString> fingerprints;
    return fingerprints;
}

QString toldKey(const CertificateChange& change)
{
    // Upper case makes the same fingerprint match however its hex digits were written.
    return PinnedCertificates::key(change.address) + QLatin1Char('|') + change.offered.toUpper();
}

} // namespace

bool askToTrustNewCertificate(const CertificateChange& change, const QString& lead)
{
    // Recorded here, so a direct question also silences a later tellOnceOfNewCertificate for the
    // same certificate.
    told().insert(toldKey(change));
    QString text =
        formatText(Txt(TextId::TxtCertificateChanged), {change.address, change.pinned, change.offered});
    if (!lead.isEmpty())
        text = lead + QStringLiteral("\n\r") + text;
    if (ShowMsg(text, DialogType::Warning, mbYes | mbNo) != mrYes)
        return false;
    PinnedCertificates::pin(change.address, change.offered);
    return true;
}

bool tellOnceOfNewCertificate(const CertificateChange& change)
{
    // Marked before the box opens: a refusal met again while it is open asks nothing more.
    if (told().contains(toldKey(change)))
        return false;
    return askToTrustNewCertificate(change);
}

void forgetCertificateNotices()
{
    told().clear();
}
