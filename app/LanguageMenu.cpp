#include "LanguageMenu.h"

#include "lang/Language.h"

#include <QAction>
#include <QMenu>

void BuildLanguageMenu(QMenu& menu, const QList<TLangFile>& list, const std::function<void(QAction*)>& click)
{
    for (qsizetype index = 0; index < list.size(); ++index) {
        // A name is shown as it is: an ampersand in it is no mnemonic.
        QString caption = list[index].languageName;
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = menu.addAction(caption);
        item->setObjectName(QStringLiteral("TBLanguageItem%1").arg(index));
        item->setData(static_cast<int>(index));
        item->setCheckable(true);
        QObject::connect(item, &QAction::triggered, &menu, [&menu, item, click] {
            if (click)
                click(item);
            // The trigger has toggled the item; the check shows what the click made current,
            // also when the switch failed or the item was already checked.
            MarkLanguage(menu, currentLanguageIndex());
        });
    }
    MarkLanguage(menu, currentLanguageIndex());
}

void MarkLanguage(QMenu& menu, int index)
{
    for (QAction* item : menu.actions()) {
        if (item->isCheckable())
            item->setChecked(item->data() == QVariant(index));
    }
}
