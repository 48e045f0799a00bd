#pragma once

#include "FilmListBinding.h"
#include "lang/Language.h"

#include <QWidget>

#include <functional>

class FriendsTab;
class OwnMoviesGrid;
class QDockWidget;
class QLabel;
class QLineEdit;
class QPushButton;

// A search panel: a label, the search text and a button that empties it, as the contents of
// a dockable panel. Every change of the text narrows the panel's grid to the rows it lets
// through (see SearchQuery: plain words in the title and the other names, and field terms),
// whatever the case of the letters; rows are hidden, never removed, so their
// order and values stay. An emptied text shows every row again as it is, the copies the
// catalogue changed since the grid last read it read again (or, when the catalogue cannot tell
// which, the grid merged in place with a whole read). Every refresh of
// the grid and every edited title applies the text again: the grid never shows more than the
// text in the box lets through, except the films the user has just added, which stay shown
// until the text changes.
class SearchPanel : public QWidget {
    Q_OBJECT

public:
    QString text() const;
    QDockWidget& dock() const { return m_dock; }

    // Sets every text the panel shows in the language given.
    void applyTexts(const Language& language = currentLanguage());
    // The controls follow the panel's width, as if anchored left, top and right.
    void TBXDockableSearchPanelResize();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    struct Controls {
        const char* label;
        const char* edit;
        const char* button;
        int rightMargin;            // the edit and the button end this far from the panel's right side
        const char* help = nullptr; // the line under the edit naming the search's terms; none without
    };
    // Fills `dock`; `reload` merges the grid with the catalogue, keeping the rows still there;
    // `readCopies`, when given, reads the copies with the keys as the grid shows them.
    SearchPanel(QDockWidget& dock, const Controls& controls, FilmListBinding& films,
                std::function<void()> reload, FilmListBinding::CopiesReader readCopies);

    // The text changed: filters the grid, or shows all its rows when the text is empty.
    void filterGrid();
    // Empties the text; that change shows every row.
    void clearText();

    void resizeEvent(QResizeEvent* event) override;

    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_button = nullptr;
    QLabel* m_help = nullptr;

private:
    // A title edited in place may no longer contain the text: its row is looked at again once
    // the editor has closed.
    void titleChanged(int column, int row);
    int controlHeight(const QWidget* control) const;
    // The help line's height at the width, with the gap under it; 0 without the line.
    int helpHeight(int width) const;

    QDockWidget& m_dock;
    FilmListBinding& m_films;
    std::function<void()> m_reload;
    FilmListBinding::CopiesReader m_readCopies;
    int m_rightMargin = 0;
};

// The own movies tab's panel, TBXDockableSearchPanel: searches NextGrid1.
class OwnMoviesSearchPanel : public SearchPanel {
    Q_OBJECT

public:
    OwnMoviesSearchPanel(QDockWidget& dock, OwnMoviesGrid& own);

    void Edit1Change() { filterGrid(); }
    void bbtnSearchClick() { clearText(); }

    QLabel* const TBXLabel1;
    QLineEdit* const Edit1;
    QPushButton* const bbtnSearch;
    QLabel* const searchHelp;
};

// The friends tab's panel, TBXDockableSerchFriends: searches NextGrid2.
class FriendsSearchPanel : public SearchPanel {
    Q_OBJECT

public:
    explicit FriendsSearchPanel(FriendsTab& friends);

    void Edit2Change() { filterGrid(); }
    void bbtnSearchFriendClick() { clearText(); }

    QLabel* const TBXLabel2;
    QLineEdit* const Edit2;
    QPushButton* const bbtnSearchFriend;
};
