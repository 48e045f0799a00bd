#include "LanguageMenu.h"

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
        QObject::connect(item, &QAction::triggered, &menu, [item, click] {
            if (click)
                click(item);
        });
    }
}
