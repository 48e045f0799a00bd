#include "LocaleInfo.h"

#include <QLocale>

#include <unicode/uloc.h>

QString localeText(LocaleItem item, const QString& localeName)
{
    switch (item) {
    case LocaleItem::LanguageId: {
        const uint32_t lcid = uloc_getLCID(localeName.toUtf8().constData());
        if (lcid == 0)
            return {};
        return QStringLiteral("%1").arg(lcid, 4, 16, QLatin1Char('0'));
    }
    }
    return {};
}

QString GetLocaleText(LocaleItem item)
{
    return localeText(item, QLocale::system().name());
}
