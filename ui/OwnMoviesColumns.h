#pragma once

class FilmGrid;

// The columns of the own movies grid, by index in design order.
namespace OwnColumn {
enum : int {
    NxIncrement = 0,
    NxTextFilmName = 1,
    NxComboBoxDeviceType = 2,
    NxComboBoxFilmQuality = 3,
    NxNumberFilmsCount = 4,
    NxRateFilm = 5,
    NxComboBoxAccess_Rights = 6,
    NxComboBoxMarket = 7,
    NxDateAdded = 8,
    NxComboBoxSee = 9,
    NxComboBoxFriendName = 10,
    NxDateFriend = 11,
    NxImageDescription = 12,
    NxImageDelete = 13,
    NxNumberBaseId = 14,
    NxCheckPriznak = 15,
    Count = 16
};
} // namespace OwnColumn

// Adds the sixteen columns to an empty grid, as designed.
void addOwnMoviesColumns(FilmGrid& grid);
