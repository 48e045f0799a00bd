#include "StoredVariables.h"

#include "CatalogueDatabase.h"
#include "SecretBox.h"
#include "TransactionGuard.h"
#include "core/CatalogueError.h"

namespace {

const QString kSelectVar = QStringLiteral("Select * from DIF_VARS where NAME_U=:Val1");

bool isProtectedName(const QString& lowerName)
{
    return lowerName == QLatin1String("password");
}

} // namespace

void SetVar(const QString& name, const QString& value)
{
    Catalogue& c = catalogue();
    const QString key = name.toLower();
    const QString stored = isProtectedName(key) ? protectSecret(value) : value;
    // Raised before the write, so it moves on even when a statement below throws.
    ++c.variablesSerial;
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    q.setSql(kSelectVar);
    q.bind(0, key);
    q.open();
    const bool exists = !q.eof();
    q.close();
    if (!exists) {
        q.setSql(QStringLiteral("insert into DIF_VARS (NAME_U,VALUE_U) VALUES(:Val1,:Val2)"));
        q.bind(0, key);
        q.bind(1, stored);
    } else {
        q.setSql(QStringLiteral("update DIF_VARS set VALUE_U=:Val1 where NAME_U=:Val2"));
        q.bind(0, stored);
        q.bind(1, key);
    }
    q.execute();
    q.close();
    commit.commit();
}

QString GetVar(const QString& name)
{
    Catalogue& c = catalogue();
    const QString key = name.toLower();
    QString value;
    {
        ScopedCommit commit(c.transaction);
        CatalogueQuery& q = c.query;
        q.setSql(kSelectVar);
        q.bind(0, key);
        q.open();
        if (!q.eof())
            value = q.field(QStringLiteral("VALUE_U")).toString();
        q.close();
        commit.commit();
    }
    return isProtectedName(key) ? unprotectSecret(value) : value;
}

int GetVarInt(const QString& name)
{
    const QString text = GetVar(name);
    if (text.isEmpty())
        return 0;
    bool ok = false;
    // Surrounding blanks are accepted: " 42 " gives 42, while "4x" or blanks alone throw.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}
