#include "CodeTables.h"

#include <array>

namespace {

std::array<QStringList, kCodeTableCount> builtInTables()
{
    return {
        QStringList{u"DVD"_qs, u"CD"_qs, u"File"_qs, u"VHS"_qs},
        QStringList{u"DVD качество"_qs, u"Video CD"_qs, u"Сжато DivX"_qs, u"Экранка"_qs,
                    u"Съемка ручной камерой"_qs},
        QStringList{u"Фильм доступен всем"_qs, u"Фильм виден только друзьям"_qs, u"Фильм скрыт"_qs},
        QStringList{u"Нет маркера"_qs, u"Потерян"_qs, u"Для продажи"_qs},
        QStringList{u"Просмотрен"_qs, u"Не просмотрен"_qs},
    };
}

std::array<QStringList, kCodeTableCount>& tables()
{
    static std::array<QStringList, kCodeTableCount> current = builtInTables();
    return current;
}

} // namespace

const QStringList& codeTable(CodeTableId table)
{
    return tables()[static_cast<size_t>(table)];
}

void setCodeTableEntry(CodeTableId table, int index, const QString& text)
{
    QStringList& entries = tables()[static_cast<size_t>(table)];
    if (index >= 0 && index < entries.size())
        entries[index] = text;
}

void resetCodeTables()
{
    tables() = builtInTables();
}

int IndexOfText(const QStringList& table, const QString& text)
{
    const qsizetype index = table.indexOf(text);
    return index < 0 ? 0 : static_cast<int>(index);
}
