#pragma once

#include <array>

class FilmGrid;
class Language;
struct FilmListColumns;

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
    // The title's details, added after the designed columns so that stored layouts keep their
    // indexes; the year is shown after the title, the others are offered hidden.
    NxNumberYear = 16,
    NxTextOriginalTitle = 17,
    NxTextDirector = 18,
    NxTextGenres = 19,
    NxTextCountries = 20,
    NxNumberRuntime = 21,
    NxNumberTitleId = 22, // hidden: finds the rows of a title whose details changed
    Count = 23
};
// The detail columns the Columns menu offers although they start hidden.
inline constexpr std::array<int, 5> kOwnOfferedHidden = {NxTextOriginalTitle, NxTextDirector, NxTextGenres,
                                                         NxTextCountries, NxNumberRuntime};
} // namespace OwnColumn

// The widths of the columns, by index, where no width is stored: in the wide view (headers
// and combo box cells with text and picture) and in the compact one (pictures only). The grid
// makes a column wider where its contents need it.
inline constexpr std::array<int, OwnColumn::Count> kOwnWideWidths = {
    25, 159, 73, 108, 19, 164, 65, 69, 106, 87, 88, 106, 100, 69, 100, 100, 45, 159, 120, 110, 100, 60, 100};
inline constexpr std::array<int, OwnColumn::Count> kOwnCompactWidths = {
    25, 201, 36, 25, 25, 167, 25, 25, 73, 27, 57, 100, 100, 25, 100, 100, 40, 159, 120, 110, 100, 45, 100};

// The most characters a title or a borrower's name can have in the catalogue.
inline constexpr int kTitleMaxLength = 300;
inline constexpr int kBorrowerMaxLength = 120;

// Adds the sixteen columns to an empty grid, as designed, the title column shown as sorted
// in descending order, and after them the detail columns, the year placed after the title.
void addOwnMoviesColumns(FilmGrid& grid);
// The columns the film list fills, by name.
FilmListColumns ownMoviesFilmListColumns();
// The headers and the input row's caption in the language: [Headers] 0 to 13 and 16 to 21,
// [Other] 5. The hidden key columns keep their headers.
void applyOwnMoviesHeaders(FilmGrid& grid, const Language& language);
