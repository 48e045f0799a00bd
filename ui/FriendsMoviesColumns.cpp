#include "FriendsMoviesColumns.h"

#include "FilmGrid.h"
#include "FilmListBinding.h"
#include "GridPictures.h"
#include "lang/Language.h"

using namespace FriendsColumn;

namespace {

GridColumn make(const char* name, GridColumnKind kind, const QString& header, int width)
{
    GridColumn c;
    c.name = QLatin1String(name);
    c.kind = kind;
    c.header = header;
    c.width = width;
    c.editable = false;
    return c;
}

// The column starts with pictures but no item texts; FriendsTab::PrepereNextGridExecute later
// reads itemImages back and sets them again together with the texts of the code table.
GridColumn combo(const char* name, const QString& header, int width, const QList<QPixmap>& images)
{
    GridColumn c = make(name, GridColumnKind::ComboBox, header, width);
    c.itemImages = images;
    c.defaultValue = 0;
    return c;
}

} // namespace

void addFriendsMoviesColumns(FilmGrid& grid)
{
    GridColumn increment = make("NxIncrement2", GridColumnKind::Increment, QString(), 25);
    increment.headerImage = GridPictures::rowNumberHeader();
    increment.headerDisplay = GridDisplay::ImageOnly;
    grid.addColumn(increment);

    GridColumn title = make("NxTextFilmName2", GridColumnKind::Text, u"Название"_qs, 159);
    title.defaultValue = QString();
    grid.addColumn(title);

    grid.addColumn(combo("NxComboBoxDeviceType2", u"Носитель"_qs, 73, GridPictures::filmTypes()));
    grid.addColumn(combo("NxComboBoxFilmQuality2", u"Качество"_qs, 108, GridPictures::qualities()));

    GridColumn count = make("NxNumberFilmsCount2", GridColumnKind::Number, u"шт."_qs, 19);
    count.minimum = 1;
    count.maximum = 1000;
    count.defaultValue = 1;
    grid.addColumn(count);

    GridColumn rating = make("NxRateFilm2", GridColumnKind::Image, u"Rating"_qs, 170);
    rating.images = GridPictures::ratingStrips();
    rating.defaultValue = 0;
    grid.addColumn(rating);

    grid.addColumn(combo("NxComboBoxMarket2", u"Маркер"_qs, 69, GridPictures::markers()));

    GridColumn added = make("NxDateAdded2", GridColumnKind::Date, u"Добавлен"_qs, 106);
    added.defaultValue = 0.0;
    added.emptyWhenZero = false;
    grid.addColumn(added);

    GridColumn seen = combo("NxComboBoxSee2", u"Просмотрен"_qs, 87, GridPictures::seenFlags());
    seen.cellDisplay = GridDisplay::ImageOnly;
    grid.addColumn(seen);

    GridColumn borrower = make("NxComboBoxFriendName2", GridColumnKind::ComboBox, u"У друга"_qs, 88);
    borrower.codedItems = false;
    borrower.defaultValue = QString();
    grid.addColumn(borrower);

    GridColumn lent = make("NxDateFriend2", GridColumnKind::Date, u"Дата выдачи другу"_qs, 106);
    lent.defaultValue = 0.0;
    lent.emptyWhenZero = true;
    grid.addColumn(lent);

    GridColumn description = make("NxImageDescription2", GridColumnKind::Image, u"Описание"_qs, 100);
    description.images = GridPictures::buttons();
    description.defaultValue = 0;
    description.visible = false;
    grid.addColumn(description);

    addFilmListKeyColumns(grid, friendsMoviesFilmListColumns());

    GridColumn owner = make("NxTextOwner2", GridColumnKind::Text, u"Владелец"_qs, 120);
    owner.defaultValue = QString();
    grid.addColumn(owner);

    grid.setSortIndicator(FriendsColumn::NxTextFilmName2, Qt::DescendingOrder);
}

FilmListColumns friendsMoviesFilmListColumns()
{
    FilmListColumns columns = sharedFilmListColumns(u"2"_qs);
    columns.owner = u"NxTextOwner2"_qs;
    return columns;
}

void applyFriendsMoviesHeaders(FilmGrid& grid, const Language& language)
{
    const struct {
        int column;
        int key;
        const char16_t* header;
    } headers[] = {
        {NxIncrement2, 0, u""},
        {NxTextFilmName2, 1, u"Название"},
        {NxComboBoxDeviceType2, 2, u"Носитель"},
        {NxComboBoxFilmQuality2, 3, u"Качество"},
        {NxNumberFilmsCount2, 4, u"шт."},
        {NxRateFilm2, 5, u"Rating"},
        {NxComboBoxMarket2, 7, u"Маркер"},
        {NxDateAdded2, 8, u"Добавлен"},
        {NxComboBoxSee2, 9, u"Просмотрен"},
        {NxComboBoxFriendName2, 10, u"У друга"},
        {NxDateFriend2, 11, u"Дата выдачи другу"},
        {NxImageDescription2, 12, u"Описание"},
        {NxTextOwner2, 14, u"Владелец"},
    };
    for (const auto& h : headers)
        grid.setColumnHeader(h.column, language.text(u"Headers", h.key, QString::fromUtf16(h.header)));
}
