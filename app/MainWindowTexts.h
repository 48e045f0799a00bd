#pragma once

class Language;
struct MainWindowLayout;

// The main window's own texts in the language: the panels' captions ([Folders] 1,
// [SearchPanel] 1), the menus and actions ([Menu]), the tabs ([const] 1 and 2) and the own
// grid's headers. The Columns menu and the caption switch are the column layout's.
void applyMainWindowTexts(MainWindowLayout& layout, const Language& language);
