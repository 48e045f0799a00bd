#pragma once

#include <array>

class FilmGrid;
class Language;
struct FilmListColumns;

// The columns of the friends' films grid, by index in design order.
namespace FriendsColumn {
enum : int {
    NxIncrement2 = 0,
    NxTextFilmName2 = 1,
    NxComboBoxDeviceType2 = 2,
    NxComboBoxFilmQuality2 = 3,
    NxNumberFilmsCount2 = 4,
    NxRateFilm2 = 5,
    NxComboBoxMarket2 = 6,
    NxDateAdded2 = 7,
    NxComboBoxSee2 = 8,
    NxComboBoxFriendName2 = 9,
    NxDateFriend2 = 10,
    NxImageDescription2 = 11,
    NxNumberBaseId2 = 12,
    NxCheckPriznak2 = 13,
    // Added after the designed columns, so that stored layouts keep their indexes.
    NxTextOwner2 = 14,
    Count = 15
};
} // namespace FriendsColumn

// The widths of the columns, by index, where no width is stored, in the wide view and in the
// compact one; the grid makes a column wider where its contents need it.
inline constexpr std::array<int, FriendsColumn::Count> kFriendsWideWidths = {
    25, 159, 73, 108, 19, 168, 65, 113, 92, 72, 108, 106, 100, 69, 120};
inline constexpr std::array<int, FriendsColumn::Count> kFriendsCompactWidths = {
    25, 201, 36, 25, 25, 167, 25, 110, 73, 49, 57, 100, 100, 25, 100};

// Adds the fourteen read-only columns to an empty grid, as designed, the title column shown as
// sorted in descending order, and after them the owner column: the friend whose copy it is.
void addFriendsMoviesColumns(FilmGrid& grid);
// The columns the film list fills, by name; the lending columns stay empty.
FilmListColumns friendsMoviesFilmListColumns();
// The headers in the language: [Headers] 0 to 12 but 6, which is the own grid's access column
// (the keys name the same meaning in both grids), and 14 for the owner column. The hidden key
// columns keep their headers.
void applyFriendsMoviesHeaders(FilmGrid& grid, const Language& language);
