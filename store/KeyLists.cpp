#include "KeyLists.h"

#include <algorithm>

QStringList keyLists(std::span<const int32_t> keys, qsizetype perList)
{
    QStringList lists;
    const auto size = static_cast<qsizetype>(keys.size());
    for (qsizetype start = 0; start < size; start += perList) {
        QStringList list;
        for (qsizetype i = start; i < std::min(start + perList, size); ++i)
            list << QString::number(keys[size_t(i)]);
        lists << list.join(QLatin1Char(','));
    }
    return lists;
}
