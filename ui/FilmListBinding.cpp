#include "FilmListBinding.h"

#include "FilmGrid.h"
#include "FilmSearch.h"
#include "SearchQuery.h"
#include "core/CaseFolding.h"
#include "store/FilmListChanges.h"
#include "store/TitleSummaries.h"

#include <QStringList>

FilmListColumns sharedFilmListColumns(const QString& suffix)
{
    FilmListColumns c;
    c.key = u"NxNumberBaseId"_qs + suffix;
    c.keepMark = u"NxCheckPriznak"_qs + suffix;
    c.name = u"NxTextFilmName"_qs + suffix;
    c.filmType = u"NxComboBoxDeviceType"_qs + suffix;
    c.quality = u"NxComboBoxFilmQuality"_qs + suffix;
    c.mediaCount = u"NxNumberFilmsCount"_qs + suffix;
    c.rating = u"NxRateFilm"_qs + suffix;
    c.marker = u"NxComboBoxMarket"_qs + suffix;
    c.dateAdded = u"NxDateAdded"_qs + suffix;
    c.seen = u"NxComboBoxSee"_qs + suffix;
    c.description = u"NxImageDescription"_qs + suffix;
    return c;
}

void addFilmListKeyColumns(FilmGrid& grid, const FilmListColumns& columns)
{
    GridColumn id;
    id.name = columns.key;
    id.kind = GridColumnKind::Number;
    id.header = u"BaseID"_qs;
    id.width = 100;
    id.defaultValue = 0;
    id.visible = false;
    grid.addColumn(id);

    GridColumn keep;
    keep.name = columns.keepMark;
    keep.kind = GridColumnKind::CheckBox;
    keep.header = u"PriznakUdaleniya"_qs;
    keep.width = 100;
    keep.defaultValue = false;
    keep.visible = false;
    grid.addColumn(keep);
}

FilmListBinding::FilmListBinding(FilmGrid& grid, const FilmListColumns& names)
    : grid_(grid)
{
    const QString* byField[] = {
        &names.key,        &names.keepMark,  &names.name,         &names.filmType,      &names.quality,
        &names.mediaCount, &names.rating,    &names.accessRights, &names.marker,        &names.dateAdded,
        &names.seen,       &names.borrower,  &names.dateLent,     &names.description,   &names.deleteButton,
        &names.owner,      &names.titleId,   &names.year,         &names.originalTitle, &names.directors,
        &names.genres,     &names.countries, &names.runtime,
    };
    static_assert(std::size(byField) == static_cast<size_t>(Field::Count));
    for (size_t field = 0; field < columns_.size(); ++field)
        columns_[field] = byField[field]->isEmpty() ? -1 : grid_.columnIndex(*byField[field]);
}

FilmListBinding::~FilmListBinding() = default;

void FilmListBinding::setFriends(const QList<TFriend>& friends)
{
    QStringList nickNames;
    nickByCode_.clear();
    for (const TFriend& f : friends) {
        nickNames << f.nickName;
        // For a repeated code the first nickname is kept for lookup, though both names enter the
        // column's items.
        if (!nickByCode_.contains(f.code))
            nickByCode_.insert(f.code, f.nickName);
    }
    if (const int borrower = column(Field::Borrower); borrower >= 0)
        grid_.setColumnItems(borrower, nickNames);
}

std::vector<int32_t> FilmListBinding::merge(const QList<FilmListRow>& films, bool removeMissing,
                                            bool clearFirst, const Summaries* details)
{
    static const TitleSummary none;
    std::vector<int32_t> added;
    const int keyColumn = column(Field::Key);
    const int keep = column(Field::KeepMark);
    FilmGridUpdate update(grid_);
    if (clearFirst)
        grid_.clearRows();
    QHash<int32_t, int> rowByKey;
    rowByKey.reserve(grid_.rowCount());
    for (int row = grid_.rowCount() - 1; row >= 0; --row) {
        grid_.setCell(keep, row, false);
        rowByKey.insert(grid_.cellInt(keyColumn, row), row); // the first row wins
    }

    for (const FilmListRow& film : films) {
        // After clear-first every film is new: each key comes once.
        int row = clearFirst ? -1 : rowByKey.value(film.propertiesId, -1);
        if (row < 0) {
            row = grid_.appendRow();
            if (!clearFirst) {
                rowByKey.insert(film.propertiesId, row);
                added.push_back(film.propertiesId);
            }
        }
        grid_.setCell(keep, row, true);
        write(row, film);
        if (details) {
            const auto summary = details->constFind(film.titleId);
            writeDetails(row, summary != details->constEnd() ? *summary : none);
        }
    }

    if (removeMissing)
        deleteUnmarked();
    const int name = column(Field::Name);
    const QString search = name >= 0 ? titleSearch() : QString();
    const bool holding = !search.isEmpty() && !heldShown_.empty();
    showRowsMatching(search, [this, keep, holding](int row) {
        return grid_.cellBool(keep, row) && !(holding && heldShown(key(row)));
    });
    if (holding) {
        for (int row = 0; row < grid_.rowCount(); ++row) {
            if (grid_.cellBool(keep, row) && heldShown(key(row)))
                grid_.setRowVisible(row, true);
        }
    }
    mergedAt_ = filmListChanges();
    return added;
}

void FilmListBinding::append(const QList<FilmListRow>& films, const Summaries* details)
{
    static const TitleSummary none;
    const int keep = column(Field::KeepMark);
    const int name = column(Field::Name);
    const QString search = name >= 0 ? titleSearch() : QString();
    FilmGridUpdate update(grid_);
    const int first = grid_.rowCount();
    for (const FilmListRow& film : films) {
        const int row = grid_.appendRow();
        grid_.setCell(keep, row, true);
        write(row, film);
        if (details) {
            const auto summary = details->constFind(film.titleId);
            writeDetails(row, summary != details->constEnd() ? *summary : none);
        }
    }
    if (!search.isEmpty())
        showRowsMatching(search, [first](int row) { return row >= first; });
}

std::vector<quint8> FilmListBinding::rowsMatching(const QString& text)
{
    if (!search_)
        search_ = std::make_unique<FilmSearch>(*this);
    return search_->rowsMatching(parseSearchQuery(text));
}

void FilmListBinding::showRowsMatching(const QString& text, const std::function<bool(int row)>& consider)
{
    if (text.isEmpty()) {
        grid_.showRowsContaining(column(Field::Name), text, consider);
        return;
    }
    const SearchQuery query = parseSearchQuery(text);
    // Plain words alone: the title search it always was, and the other columns besides.
    if (query.terms.isEmpty() && column(Field::OriginalTitle) < 0 && column(Field::Directors) < 0 &&
        column(Field::TitleId) < 0) {
        grid_.showRowsContaining(column(Field::Name), query.words, consider);
        return;
    }
    grid_.showRows(rowsMatching(text), consider);
}

void FilmListBinding::refreshDetails(const QList<int32_t>& titleIds)
{
    const int titleColumn = column(Field::TitleId);
    if (titleColumn < 0 || titleIds.isEmpty())
        return;
    const Summaries summaries = readTitleSummariesOf(titleIds);
    static const TitleSummary none;
    const QSet<int32_t> changed(titleIds.begin(), titleIds.end());
    FilmGridUpdate update(grid_);
    for (int row = 0; row < grid_.rowCount(); ++row) {
        const int32_t id = grid_.intCell(titleColumn, row);
        if (!changed.contains(id))
            continue;
        const auto summary = summaries.constFind(id);
        writeDetails(row, summary != summaries.constEnd() ? *summary : none);
    }
}

int FilmListBinding::writeDetailsOfRows(int firstRow, int maxRows, const Summaries& summaries)
{
    const int titleColumn = column(Field::TitleId);
    if (titleColumn < 0)
        return -1;
    static const TitleSummary none;
    const int end = std::min(grid_.rowCount(), firstRow + maxRows);
    FilmGridUpdate update(grid_);
    for (int row = firstRow; row < end; ++row) {
        const auto summary = summaries.constFind(grid_.intCell(titleColumn, row));
        writeDetails(row, summary != summaries.constEnd() ? *summary : none);
    }
    return end < grid_.rowCount() ? end : -1;
}

void FilmListBinding::holdShown(const std::vector<int32_t>& keys)
{
    if (keys.empty())
        return;
    const std::unordered_set<int32_t> wanted(keys.begin(), keys.end());
    heldShown_.insert(keys.begin(), keys.end());
    FilmGridUpdate update(grid_);
    for (int row : grid_.selectedRows())
        grid_.setRowSelected(row, false);
    int first = -1;
    for (int row = 0; row < grid_.rowCount(); ++row) {
        if (!wanted.count(key(row)))
            continue;
        grid_.setRowVisible(row, true);
        grid_.setRowSelected(row, true);
        if (first < 0)
            first = row;
    }
    if (first >= 0)
        grid_.scrollToRow(first);
}

void FilmListBinding::setTitleSearch(std::function<QString()> text)
{
    titleSearch_ = std::move(text);
    for (const Field field :
         {Field::Name, Field::OriginalTitle, Field::Directors, Field::Genres, Field::Countries}) {
        if (const int c = column(field); c >= 0)
            grid_.keepFolded(c);
    }
}

void FilmListBinding::write(int row, const FilmListRow& film)
{
    const auto set = [&](Field field, const auto& value) {
        if (const int c = column(field); c >= 0)
            grid_.setCell(c, row, value);
    };
    set(Field::Key, int(film.propertiesId));
    titleOfKey_.insert(film.propertiesId, film.titleId);
    set(Field::Name, film.name);
    set(Field::FilmType, int(film.filmType));
    set(Field::Quality, int(film.quality));
    set(Field::MediaCount, int(film.mediaCount));
    set(Field::Rating, int(film.rating));
    set(Field::AccessRights, int(film.accessRights));
    set(Field::Marker, int(film.marker));
    set(Field::DateAdded, film.dateAdded);
    set(Field::Seen, int(film.seen));
    // The lent-to name and date are written only for a lent copy; otherwise the cells keep
    // what they hold.
    if (film.borrowerId > 0) {
        const auto nick = nickByCode_.constFind(film.borrowerId);
        if (nick != nickByCode_.constEnd())
            set(Field::Borrower, *nick);
    } else if (!film.borrowerName.isEmpty()) {
        set(Field::Borrower, film.borrowerName);
    }
    if (film.dateLent != 0)
        set(Field::DateLent, film.dateLent);
    set(Field::Description, 0);
    set(Field::DeleteButton, 1);
    set(Field::Owner, film.ownerName);
    set(Field::TitleId, int(film.titleId));
}

void FilmListBinding::writeDetails(int row, const TitleSummary& summary)
{
    const auto set = [&](Field field, const auto& value) {
        if (const int c = column(field); c >= 0)
            grid_.setCell(c, row, value);
    };
    set(Field::Year, int(summary.year));
    set(Field::OriginalTitle, summary.originalTitle);
    set(Field::Directors, summary.directors);
    set(Field::Genres, summary.genres);
    set(Field::Countries, summary.countries);
    set(Field::Runtime, int(summary.runtimeMinutes));
}

void FilmListBinding::deleteUnmarked()
{
    const int keep = column(Field::KeepMark);
    grid_.deleteRowsWhere([this, keep](int row) { return !grid_.cellBool(keep, row); });
}

int32_t FilmListBinding::key(int row) const
{
    return grid_.cellInt(column(Field::Key), row);
}

int FilmListBinding::rowOf(int32_t key) const
{
    // Searches the grid row by row, because the hash index exists just during a merge.
    const int keyColumn = column(Field::Key);
    for (int row = 0; row < grid_.rowCount(); ++row) {
        if (grid_.cellInt(keyColumn, row) == key)
            return row;
    }
    return -1;
}

bool FilmListBinding::rowsCurrent() const
{
    return mergedAt_ && *mergedAt_ == filmListChanges();
}

bool FilmListBinding::catchUp(const CopiesReader& readCopies)
{
    if (rowsCurrent())
        return true;
    if (!mergedAt_ || !readCopies)
        return false;
    const std::optional<std::vector<int32_t>> changed = copiesChangedSince(*mergedAt_);
    if (!changed)
        return false;
    const QList<FilmListRow> films = readCopies(*changed);
    QHash<int32_t, const FilmListRow*> read;
    read.reserve(films.size());
    for (const FilmListRow& film : films)
        read.insert(film.propertiesId, &film);
    const std::unordered_set<int32_t> keys(changed->begin(), changed->end());
    const int keyColumn = column(Field::Key);
    const int keep = column(Field::KeepMark);
    FilmGridUpdate update(grid_);
    std::vector<char> gone(static_cast<size_t>(grid_.rowCount()), 0);
    bool anyGone = false;
    for (int row = 0; row < grid_.rowCount(); ++row) {
        const int32_t key = grid_.cellInt(keyColumn, row);
        if (!keys.count(key))
            continue;
        if (const auto film = read.constFind(key); film != read.constEnd()) {
            write(row, **film);
            read.erase(film); // a later row with the key is a stray one: it goes
        } else {
            gone[static_cast<size_t>(row)] = 1;
            anyGone = true;
        }
    }
    if (anyGone)
        grid_.deleteRowsWhere([&gone](int row) { return gone[static_cast<size_t>(row)] != 0; });
    for (const FilmListRow& film : films) {
        if (!read.contains(film.propertiesId))
            continue;
        const int row = grid_.appendRow();
        grid_.setCell(keep, row, true);
        write(row, film);
    }
    mergedAt_ = filmListChanges();
    return true;
}

FilmListBinding::OwnWrite::OwnWrite(FilmListBinding& binding)
    : binding_(binding)
    , current_(binding.rowsCurrent())
{
}

FilmListBinding::OwnWrite::~OwnWrite()
{
    if (current_)
        binding_.mergedAt_ = filmListChanges();
}
