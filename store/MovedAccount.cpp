#include "MovedAccount.h"

#include "CatalogueDatabase.h"
#include "StoredVariables.h"
#include "TransactionGuard.h"
#include "core/CatalogueError.h"

#include <QFileInfo>

namespace {

const QString kMovedTo = QStringLiteral("AccountMovedTo");
const QString kMovedOn = QStringLiteral("AccountMovedOn");
const QString kMoveDone = QStringLiteral("AccountMoveDone");
const QString kMoveTold = QStringLiteral("AccountMoveTold");

bool isSet(const QString& name)
{
    return !GetVar(name).isEmpty();
}

} // namespace

bool hasOwnAccount()
{
    int useInternet = 0;
    try {
        useInternet = GetVarInt(QStringLiteral("UseInternet"));
    } catch (const EConvertError&) {
        // A value that is no number counts as no account.
    }
    return useInternet != 0 && !accountMovedAway();
}

bool accountMovedAway()
{
    return isSet(kMovedTo);
}

std::optional<MovedAccount> movedAccount()
{
    const QString copy = GetVar(kMovedTo);
    if (copy.isEmpty() || !isSet(kMoveDone))
        return std::nullopt;
    return MovedAccount{copy, QDateTime::fromString(GetVar(kMovedOn), Qt::ISODate), isSet(kMoveTold)};
}

void markAccountMoving(const QString& copy, const QDateTime& when)
{
    ScopedCommit together(catalogue().transaction);
    SetVar(kMoveDone, QString());
    SetVar(kMoveTold, QString());
    SetVar(kMovedOn, when.toUTC().toString(Qt::ISODate));
    SetVar(kMovedTo, copy);
    together.commit();
}

void markAccountMoved()
{
    SetVar(kMoveDone, QStringLiteral("1"));
}

void settleAccountMove()
{
    const QString copy = GetVar(kMovedTo);
    if (copy.isEmpty() || isSet(kMoveDone))
        return;
    if (QFileInfo::exists(copy))
        markAccountMoved();
    else
        clearAccountMove();
}

void markAccountMoveTold()
{
    SetVar(kMoveTold, QStringLiteral("1"));
}

void clearAccountMove()
{
    if (!accountMovedAway())
        return;
    ScopedCommit together(catalogue().transaction);
    SetVar(kMovedTo, QString());
    SetVar(kMovedOn, QString());
    SetVar(kMoveDone, QString());
    SetVar(kMoveTold, QString());
    together.commit();
}
