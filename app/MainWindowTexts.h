#pragma once

#include <QStringList>

class FilmGrid;
class Language;
class QMenu;
struct MainWindowLayout;

// The main window's own texts in the language: the panels' captions ([Folders] 1,
// [SearchPanel] 1), the menus and actions ([Menu]), the tabs and the Columns submenus
// ([const] 1 and 2), the caption switch ([Other] 4) and the own grid's headers.
void applyMainWindowTexts(MainWindowLayout& layout, const Language& language);

// Every header of the grid, by column index.
QStringList columnHeaders(const FilmGrid& grid);
// The items of a Columns submenu carry their column's header: each item whose caption is the
// header a column had before (`before`) takes the header the column has now.
void renameColumnMenuItems(QMenu& menu, const QStringList& before, const FilmGrid& grid);
