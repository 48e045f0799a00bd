#pragma once

#include "core/Records.h"

#include <QList>

#include <functional>

class QAction;
class QMenu;

// One item per language under the Language menu, in list order: the language's name as its
// caption and its index into the list as its tag (the action's data). No item is checked.
// A click on an item calls `click` with it.
void BuildLanguageMenu(QMenu& menu, const QList<TLangFile>& list, const std::function<void(QAction*)>& click);
