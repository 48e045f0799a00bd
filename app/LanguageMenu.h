#pragma once

#include "core/Records.h"

#include <QList>

#include <functional>

class QAction;
class QMenu;

// One item per language under the Language menu, in list order: the language's name as its
// caption and its index into the list as its tag (the action's data). The items are checkable;
// the one of the language in use is checked, and after each click the check follows the
// language then in use. A click on an item calls `click` with it.
void BuildLanguageMenu(QMenu& menu, const QList<TLangFile>& list, const std::function<void(QAction*)>& click);
// Checks the item tagged `index` and unchecks the others; none for an index without an item.
void MarkLanguage(QMenu& menu, int index);
