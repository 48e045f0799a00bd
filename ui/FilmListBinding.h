#pragma once

#include "core/Records.h"
#include "store/FilmList.h"
#include "store/TitleDetails.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class FilmGrid;
class FilmSearch;

// Which grid column shows which field of a film list row, by the columns' names. A field whose
// name is empty, or names no column of the grid, is not shown.
struct FilmListColumns {
    QString key;      // PROPERTIES_ID: the row's identity
    QString keepMark; // set on the rows the last refresh wrote
    QString name;
    QString filmType;
    QString quality;
    QString mediaCount;
    QString rating;
    QString accessRights;
    QString marker;
    QString dateAdded;
    QString seen;
    QString borrower; // the lent-to name; a lent copy shows its confirmed friend's nickname
    QString dateLent;
    QString description;  // always picture 0
    QString deleteButton; // always picture 1
    QString owner;        // a friend's copy: whose it is
    // The title's details, where the grid shows them; lists comma-separated.
    QString titleId;
    QString year;
    QString originalTitle;
    QString directors;
    QString genres;
    QString countries;
    QString runtime;
};

// The columns both film grids have, by the own grid's names with `suffix` after each (the
// friends' grid names its columns so, with "2"): the key, the keep mark and the fields of a copy.
FilmListColumns sharedFilmListColumns(const QString& suffix);
// Adds the key and keep-mark columns the binding works with: read-only and hidden.
void addFilmListKeyColumns(FilmGrid& grid, const FilmListColumns& columns);

// Binds a film grid to the film list of the catalogue: merges a list read from the store into
// the rows by mark and sweep, finding each row by its key through a hash index, so that rows
// still wanted keep their place, selection and scroll position. Both film grids use it, each
// with its own columns.
class FilmListBinding {
public:
    enum class Field {
        Key,
        KeepMark,
        Name,
        FilmType,
        Quality,
        MediaCount,
        Rating,
        AccessRights,
        Marker,
        DateAdded,
        Seen,
        Borrower,
        DateLent,
        Description,
        DeleteButton,
        Owner,
        TitleId,
        Year,
        OriginalTitle,
        Directors,
        Genres,
        Countries,
        Runtime,
        Count
    };
    using Summaries = QHash<int32_t, TitleSummary>;

    // The grid must have its columns already.
    FilmListBinding(FilmGrid& grid, const FilmListColumns& columns);
    ~FilmListBinding();

    FilmGrid& grid() const { return grid_; }
    int column(Field field) const { return columns_[static_cast<size_t>(field)]; } // -1: not shown

    // The confirmed friends: the borrower column's items, in their order, and the nicknames
    // of lent copies.
    void setFriends(const QList<TFriend>& friends);

    // The text the search stands at (see SearchQuery): every refresh shows only the marked rows
    // it lets through. The searched text columns then keep folded copies of their cells.
    void setTitleSearch(std::function<QString()> text);
    QString titleSearch() const { return titleSearch_ ? titleSearch_() : QString(); }
    // For each row whether the search text `text` lets it through. Raises CatalogueError.
    std::vector<quint8> rowsMatching(const QString& text);
    // In one update bracket: the rows for which `consider` holds (every row without it) shown
    // when the search text `text` lets them through and hidden otherwise; an empty text shows them.
    void showRowsMatching(const QString& text, const std::function<bool(int row)>& consider = {});

    // In one update bracket: with clear-first removes every row; clears every keep mark;
    // writes each film into the row with its key, appending one when there is none, and
    // marks it; with remove-missing deletes the unmarked rows. Marked rows become visible
    // when their title contains the title search's text or they are held shown (below), and
    // hidden otherwise. Without clear-first: the keys of the films that got a new row.
    // With `details`, every written row gets its title's details from them (none where a title
    // has no entry); without, the detail cells keep what they hold.
    std::vector<int32_t> merge(const QList<FilmListRow>& films, bool removeMissing, bool clearFirst,
                               const Summaries* details = nullptr);

    // In one update bracket: appends a marked row for each film, without looking for its key
    // (for a list read in slices into an emptied grid), hidden unless its title contains the
    // title search's text.
    void append(const QList<FilmListRow>& films, const Summaries* details = nullptr);

    // The details of these titles changed: their rows show them as now stored. Raises
    // CatalogueError.
    void refreshDetails(const QList<int32_t>& titleIds);
    // In one update bracket: rows from `firstRow`, at most `maxRows`, show their titles'
    // details from `summaries` (none where a title has no entry). The next row to write, or -1
    // after the last.
    int writeDetailsOfRows(int firstRow, int maxRows, const Summaries& summaries);

    // Films the user has just added: their rows are shown whatever the title search, until
    // releaseShown, and become the selection, the first scrolled into view.
    void holdShown(const std::vector<int32_t>& keys);
    void releaseShown() { heldShown_.clear(); }
    bool heldShown(int32_t key) const { return heldShown_.count(key) > 0; }
    // Deletes every row whose keep mark is not set.
    void deleteUnmarked();

    int32_t key(int row) const;
    // The title of the copy with the key, as the last write of its row gave it; 0 for none.
    int32_t titleOf(int32_t key) const { return titleOfKey_.value(key); }
    int rowOf(int32_t key) const; // the first row with the key; -1 when there is none

    // True while the rows, hidden ones included, hold what a read would give: since the last
    // merge the catalogue took no write that can change a film list, other than the grid's own
    // (below).
    bool rowsCurrent() const;
    // Brings the rows up to what the catalogue holds without reading it whole: nothing to do
    // while they are current; when the catalogue knows which copies alone changed since the
    // last merge, `readCopies` reads those and their rows are written, appended (shown and
    // marked) or deleted. False, with nothing done, when only a whole read will do.
    using CopiesReader = std::function<QList<FilmListRow>(const std::vector<int32_t>& keys)>;
    bool catchUp(const CopiesReader& readCopies);
    // Held around the grid's own write of what its rows already show (an edit, a lending, a
    // deletion): rows current before it stay current.
    class OwnWrite {
    public:
        explicit OwnWrite(FilmListBinding& binding);
        ~OwnWrite();
        OwnWrite(const OwnWrite&) = delete;
        OwnWrite& operator=(const OwnWrite&) = delete;

    private:
        FilmListBinding& binding_;
        bool current_;
    };

private:
    void write(int row, const FilmListRow& film);
    void writeDetails(int row, const TitleSummary& summary);

    FilmGrid& grid_;
    std::array<int, static_cast<size_t>(Field::Count)> columns_{};
    QHash<int32_t, QString> nickByCode_;
    QHash<int32_t, int32_t> titleOfKey_; // a copy keeps its title: rows gone may stay here
    std::function<QString()> titleSearch_;
    std::unique_ptr<FilmSearch> search_;
    std::unordered_set<int32_t> heldShown_;
    std::optional<uint64_t> mergedAt_; // the catalogue's count of film list changes then
};
