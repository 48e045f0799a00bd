#pragma once

#include <QString>

class QWidget;

// For the acceptance test, with REELBOOK_TEST_GEOMETRY=FILE set: once the main window has
// painted, FILE holds where the program's visible windows and their named parts are, and it is
// written again (atomically, shortly after) whenever one of them moves, resizes, shows or hides,
// a grid's column moves or resizes, a tree's nodes change or the focus moves. One line each,
// fields separated by tabs, places in the window's own coordinates:
//   sync N                          the last sync request answered (see below)
//   doubleclick MS DISTANCE         two presses this close in time and place are a double click
//   focus WINDOW PATH               the focused widget: object names (class names where there
//                                   is none) from the window down, separated by "/"
//   active WINDOW                   the active window, when one is
//   popup NAME                      the open menu, when one is open
//   window WINDOW NAME WIDTH HEIGHT TITLE
//   place WINDOW NAME X Y WIDTH HEIGHT
//   column WINDOW GRID COLUMN X0 X1 a grid's shown column, left and right edge
//   rows WINDOW GRID HEADER_Y HEADER_HEIGHT Y HEIGHT
//                                   a grid's header sections (without the input row), the top
//                                   of its first shown row and a row's height
//   selection WINDOW GRID SHOWN ROWS
//                                   how many rows a grid shows and which of them are selected:
//                                   their numbers from 1 in the order shown, separated by ","
// WINDOW is the window's X id. NAME is the widget's object name; a toolbar's action, a menu bar's
// menu, a tab or a tree node is named ACTION, MENU, PAGE:tab or TREE:0.1 (the node's path); a
// button without a name goes by its text; GRID:header and GRID:input are a grid's header and
// input row.
// A sync request is the X property _REELBOOK_TEST_SYNC set to N on a window of the program: N
// is written once the input that came before it, and the work that input queued, are done.
void installTestGeometryFile(QWidget& mainWindow);

// The file's text for the windows shown now; the sync line says `sync`.
QString testGeometryText(unsigned sync);
