#pragma once

#include "FilmListBinding.h"
#include "TitleSummaryFill.h"
#include "core/Records.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class CatalogueError;
class FilmGrid;
class FilmListSlices;
class QKeyEvent;
class QMouseEvent;
class TMessagesDispatcher;

// The own movies tab's grid: lists the user's present copies, adds films from the input row,
// saves every edit at once, lends copies by a friend's nickname, sets the rating with the
// mouse, deletes selected films and starts dragging rows towards the folder tree.
class OwnMoviesGrid : public QObject {
    Q_OBJECT

public:
    static constexpr int kRatingColumn = 5;
    static constexpr int kStarWidth = 16;
    static constexpr int kMaxRating = 10;

    OwnMoviesGrid(FilmGrid& grid, TMessagesDispatcher& dispatcher, QObject* parent = nullptr);
    ~OwnMoviesGrid() override;

    FilmGrid& grid() { return m_grid; }
    FilmListBinding& films() { return m_films; }
    // The folder the tree has selected; 0 for none.
    void setFolderFilter(std::function<int32_t()> filter) { m_folderFilter = std::move(filter); }
    int32_t folderFilterValue() const { return folderFilter(); }

    // Fills the combo box columns from the code tables.
    void PrepereNextGridExecute();
    void RefreshGrid(int32_t friendCode, bool removeMissing, bool clearFirst);
    // A refresh without clear-first after the user added films: the films new to the grid are
    // shown whatever the search text, and selected.
    void RefreshGridShowingAdded(bool removeMissing);
    // What RefreshGrid(0, true, true) does, with the first rows shown at once: the grid is
    // emptied, its first screenful read now and the rest in short slices between events.
    void LoadGrid();
    bool loading() const { return m_slices != nullptr; }
    // The detail columns are being filled after a load.
    bool fillingDetails() const { return m_summaryFill.running(); }
    // Reads what is left of the load now; nothing while none runs.
    void finishLoading();
    // Ends the load where it stands: the catalogue is going.
    void stopLoading();
    // Takes a catalogue error met by the load between events, in place of the error box; called
    // once the load has stopped, and last.
    void setLoadFailureHandler(std::function<void(const CatalogueError&)> handler)
    {
        m_loadFailed = std::move(handler);
    }
    void ClearEmptyRows();
    void DeleteSelectedItems();

    // The grid's events.
    void NextGrid1InputAccept(bool& accept);
    void NextGrid1InputAdded();
    void NextGrid1Change(int column, int row);
    void NextGrid1MouseDown(QMouseEvent* event);
    void NextGrid1MouseMove(QMouseEvent* event);
    void NextGrid1CellClick(int column, int row);
    void NextGrid1SelectCell(int column, int row);
    void NextGrid1KeyUp(QKeyEvent* event);
    void Timer1Timer();

    QTimer Timer1;

signals:
    // A load started, read a slice or ended.
    void loadProgress();

private:
    // Without clear-first: the keys of the films new to the grid.
    std::vector<int32_t> refresh(int32_t friendCode, bool removeMissing, bool clearFirst);
    // False, with the user told, for a title the catalogue cannot hold.
    bool titleFits(const QString& title) const;
    int ratingSteps(int x) const;
    void setRating(int row, int rating);
    // False when the catalogue refused the row (the error was shown).
    bool saveRow(int row);
    void lendOrReturn(int row);
    int32_t folderFilter() const { return m_folderFilter ? m_folderFilter() : 0; }
    // Reads and shows rows for about `budget` milliseconds (at least one batch); the load
    // ends after the last.
    void readSlice(int budgetMs);
    void showUnshown();
    // The last rows of a load are in.
    void loadEnded();

    FilmGrid& m_grid;
    TMessagesDispatcher& m_dispatcher;
    FilmListBinding m_films;
    std::function<int32_t()> m_folderFilter;
    std::function<void(const CatalogueError&)> m_loadFailed;
    std::unique_ptr<FilmListSlices> m_slices;
    QList<FilmListRow> m_unshown; // read, to be added with the next showing
    TitleSummaryFill m_summaryFill{m_films};
    QElapsedTimer m_sinceShown;
    QTimer m_sliceTimer;
    int m_pressedRatingRow = 0;
    bool m_ratingDrag = false;
};
