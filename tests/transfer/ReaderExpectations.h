#pragma once

#include "core/ReplaceableTexts.h"
#include "transfer/TransferRefusal.h"

#include <QDate>
#include <QString>

#include <functional>

// What the readers' tests expect to be told.

// The reason a row with a year that is no year is skipped for.
inline QString yearReason(const QString& year)
{
    return formatText(Txt(TextId::ErrImportYear),
                      {year, QStringLiteral("1880"), QString::number(QDate::currentDate().year() + 1)});
}

// The message `work` is refused with, or a text saying nothing was refused.
inline QString refusalOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const TransferRefusal& refusal) {
        return refusal.message();
    }
    return QStringLiteral("(nothing refused)");
}
