#pragma once

#include "lang/Language.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <span>
#include <utility>

class FilmGrid;
class QAction;
class QMenu;
template <typename T> class SettingFamily;

// The column layout of the two film grids: the Columns menu with one check item per column
// that can be shown, the order and visibility of the columns as the last move left them, the
// widths of both views, and the Hide Captions switch between the wide view (headers and combo
// box cells with text and picture) and the compact one (pictures only).
//
// Until the layout is ready, moving and resizing columns store nothing, so that restoring the
// layout does not write it back.
class ColumnLayout : public QObject {
    Q_OBJECT

public:
    ColumnLayout(FilmGrid& NextGrid1, QMenu& TBXOwnMovies, FilmGrid& NextGrid2, QMenu& TBXFriendsMovies,
                 QMenu& TBSIColumns, QAction& TBXHideCaptions, QObject* parent = nullptr);
    ~ColumnLayout() override;

    // The menus' and the switch's texts; the column items take their columns' headers as
    // they stand, so the grids' headers are set first.
    void applyTexts(const Language& language = currentLanguage());

    // Fills both submenus, the own movies grid first, and restores the stored order and
    // visibility of the columns.
    void BuildColumnMenus();
    // Sets the switch as stored and applies its view.
    void restoreCaptions();
    // The wide view (show true) or the compact one, for both grids.
    void TogleCaptions(bool show);
    void TBXHideCaptionsClick();
    void ClickColumnsGrid1Menu(QAction* item);
    void ClickColumnsGrid2Menu(QAction* item);
    void NextGrid1ColumnMove();
    void NextGrid2ColumnMove();
    void NextGrid1ColumnResize(int column);
    void NextGrid2ColumnResize(int column);

    void setLayoutReady(bool ready) { m_layoutReady = ready; }
    bool layoutReady() const { return m_layoutReady; }
    // Stores the widths of resizes that are still waiting; a resize by dragging reports
    // every step, and only where it stops is written.
    void saveWidths();

private:
    struct Grid;
    void buildColumnMenu(Grid& grid);
    void applyView(Grid& grid, bool wide);
    void toggleColumn(Grid& grid, QAction* item);
    void columnMoved(Grid& grid);
    void columnResized(Grid& grid, int column);
    bool compact() const;

    std::unique_ptr<Grid> m_own;
    std::unique_ptr<Grid> m_friends;
    QMenu& m_columnsMenu;
    QAction& m_hideCaptions;
    bool m_layoutReady = false;
    bool m_applying = false; // widths set by the view switch are not the user's
    // The width of each resized column, by the settings it goes to and the column's index.
    using PendingWidths = std::map<std::pair<const SettingFamily<int>*, int>, int>;
    PendingWidths m_pendingWidths;
    QTimer m_widthTimer;
};
