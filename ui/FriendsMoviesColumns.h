#pragma once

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
    Count = 14
};
} // namespace FriendsColumn

// Adds the fourteen read-only columns to an empty grid, as designed, the title column shown as
// sorted in descending order.
void addFriendsMoviesColumns(FilmGrid& grid);
// The columns the film list fills, by name; the lending columns stay empty.
FilmListColumns friendsMoviesFilmListColumns();
// The headers in the language: [Headers] 0 to 12 but 6, which is the own grid's access column
// (the keys name the same meaning in both grids). The hidden key columns keep their headers.
void applyFriendsMoviesHeaders(FilmGrid& grid, const Language& language);
