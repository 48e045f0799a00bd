#include "OwnMoviesColumns.h"

#include "FilmGrid.h"
#include "FilmListBinding.h"
#include "GridPictures.h"
#include "core/PlatformDateTime.h"
#include "lang/Language.h"

namespace {

GridColumn make(const char* name, GridColumnKind kind, const QString& header, int width, bool editable)
{
    GridColumn c;
    c.name = QLatin1String(name);
    c.kind = kind;
    c.header = header;
    c.width = width;
    c.editable = editable;
    return c;
}

// Shared by the columns that store a code: the pictures are listed in code order, and a new row
// starts with code 0.
GridColumn combo(const char* name, const QString& header, int width, const QList<QPixmap>& images)
{
    GridColumn c = make(name, GridColumnKind::ComboBox, header, width, true);
    c.itemImages = images;
    c.defaultValue = 0;
    return c;
}

// A fixed midnight, used only as the added column's default cell value; the date saved for a new
// film is taken from the clock in OwnMoviesGrid.
PlatformDateTime designDate()
{
    return toPlatformDateTime(QDateTime(QDate(2005, 8, 30), QTime(0, 0)));
}

} // namespace

void addOwnMoviesColumns(FilmGrid& grid)
{
    GridColumn increment = make("NxIncrement", GridColumnKind::Increment, QString(), 25, false);
    increment.headerImage = GridPictures::rowNumberHeader();
    increment.headerDisplay = GridDisplay::ImageOnly;
    grid.addColumn(increment);

    GridColumn title = make("NxTextFilmName", GridColumnKind::Text, u"Название"_qs, 159, true);
    title.inputCaption = u"Click here to add new Film"_qs;
    title.defaultValue = QString();
    title.maxLength = kTitleMaxLength;
    grid.addColumn(title);

    grid.addColumn(combo("NxComboBoxDeviceType", u"Носитель"_qs, 73, GridPictures::filmTypes()));
    grid.addColumn(combo("NxComboBoxFilmQuality", u"Качество"_qs, 108, GridPictures::qualities()));

    GridColumn count = make("NxNumberFilmsCount", GridColumnKind::Number, u"шт."_qs, 19, true);
    count.minimum = 1;
    count.maximum = 1000;
    count.defaultValue = 1;
    grid.addColumn(count);

    GridColumn rating = make("NxRateFilm", GridColumnKind::Image, u"Рейтинг"_qs, 170, false);
    rating.images = GridPictures::ratingStrips();
    rating.defaultValue = 0;
    grid.addColumn(rating);

    grid.addColumn(combo("NxComboBoxAccess_Rights", u"Доступ"_qs, 65, GridPictures::accessRights()));
    grid.addColumn(combo("NxComboBoxMarket", u"Маркер"_qs, 69, GridPictures::markers()));

    GridColumn added = make("NxDateAdded", GridColumnKind::Date, u"Добавлен"_qs, 106, true);
    added.defaultValue = designDate();
    added.emptyWhenZero = false;
    grid.addColumn(added);

    GridColumn seen = combo("NxComboBoxSee", u"Просмотрен"_qs, 87, GridPictures::seenFlags());
    seen.cellDisplay = GridDisplay::ImageOnly;
    grid.addColumn(seen);

    GridColumn borrower = make("NxComboBoxFriendName", GridColumnKind::ComboBox, u"У друга"_qs, 88, true);
    borrower.codedItems = false;
    borrower.defaultValue = QString();
    borrower.items = {u"Друг 1"_qs, u"Друг 2"_qs};
    borrower.maxLength = kBorrowerMaxLength;
    grid.addColumn(borrower);

    GridColumn lent = make("NxDateFriend", GridColumnKind::Date, u"Дата выдачи другу"_qs, 106, true);
    lent.defaultValue = 0.0;
    lent.emptyWhenZero = true;
    grid.addColumn(lent);

    GridColumn description = make("NxImageDescription", GridColumnKind::Image, u"Описание"_qs, 100, false);
    description.images = GridPictures::buttons();
    description.defaultValue = 0;
    description.visible = false;
    grid.addColumn(description);

    GridColumn remove = make("NxImageDelete", GridColumnKind::Image, u"Удалить"_qs, 69, false);
    remove.images = GridPictures::buttons();
    remove.defaultValue = 1;
    grid.addColumn(remove);

    addFilmListKeyColumns(grid, ownMoviesFilmListColumns());

    GridColumn year = make("NxNumberYear", GridColumnKind::Number, u"Год"_qs, 45, false);
    year.defaultValue = 0;
    year.blankZero = true;
    grid.addColumn(year);
    const auto text = [](const char* name, const QString& header, int width) {
        GridColumn c = make(name, GridColumnKind::Text, header, width, false);
        c.defaultValue = QString();
        c.visible = false;
        return c;
    };
    grid.addColumn(text("NxTextOriginalTitle", u"Оригинальное название"_qs, 159));
    grid.addColumn(text("NxTextDirector", u"Режиссёр"_qs, 120));
    grid.addColumn(text("NxTextGenres", u"Жанры"_qs, 110));
    grid.addColumn(text("NxTextCountries", u"Страны"_qs, 100));
    GridColumn runtime = make("NxNumberRuntime", GridColumnKind::Number, u"Длительность"_qs, 60, false);
    runtime.defaultValue = 0;
    runtime.blankZero = true;
    runtime.visible = false;
    grid.addColumn(runtime);
    GridColumn titleId = make("NxNumberTitleId", GridColumnKind::Number, u"TitleID"_qs, 100, false);
    titleId.defaultValue = 0;
    titleId.visible = false;
    grid.addColumn(titleId);
    grid.setColumnPosition(OwnColumn::NxNumberYear, OwnColumn::NxTextFilmName + 1);

    // The design sort column; the rows stay in the order the catalogue gives them.
    grid.setSortIndicator(OwnColumn::NxTextFilmName, Qt::DescendingOrder);
}

FilmListColumns ownMoviesFilmListColumns()
{
    FilmListColumns c = sharedFilmListColumns(QString());
    c.accessRights = u"NxComboBoxAccess_Rights"_qs;
    c.borrower = u"NxComboBoxFriendName"_qs;
    c.dateLent = u"NxDateFriend"_qs;
    c.deleteButton = u"NxImageDelete"_qs;
    c.titleId = u"NxNumberTitleId"_qs;
    c.year = u"NxNumberYear"_qs;
    c.originalTitle = u"NxTextOriginalTitle"_qs;
    c.directors = u"NxTextDirector"_qs;
    c.genres = u"NxTextGenres"_qs;
    c.countries = u"NxTextCountries"_qs;
    c.runtime = u"NxNumberRuntime"_qs;
    return c;
}

void applyOwnMoviesHeaders(FilmGrid& grid, const Language& language)
{
    const QString headers[] = {
        QString(),      u"Название"_qs,   u"Носитель"_qs, u"Качество"_qs,
        u"шт."_qs,      u"Рейтинг"_qs,    u"Доступ"_qs,   u"Маркер"_qs,
        u"Добавлен"_qs, u"Просмотрен"_qs, u"У друга"_qs,  u"Дата выдачи другу"_qs,
        u"Описание"_qs, u"Удалить"_qs,
    };
    // [Headers] N sets the header of the column of index N.
    for (int key = 0; key <= OwnColumn::NxImageDelete; ++key)
        grid.setColumnHeader(key, language.text(u"Headers", key, headers[key]));
    const QString details[] = {u"Год"_qs,    u"Оригинальное название"_qs, u"Режиссёр"_qs, u"Жанры"_qs,
                               u"Страны"_qs, u"Длительность"_qs};
    for (int key = OwnColumn::NxNumberYear; key <= OwnColumn::NxNumberRuntime; ++key)
        grid.setColumnHeader(key, language.text(u"Headers", key, details[key - OwnColumn::NxNumberYear]));
    // [Other] 5
    grid.setColumnInputCaption(OwnColumn::NxTextFilmName,
                               language.text(u"Other", 5, u"Click here to add new Film"_qs));
}
