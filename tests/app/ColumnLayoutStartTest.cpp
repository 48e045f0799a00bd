#include "MainWindowFixture.h"
#include "app/MainWindowLayout.h"
#include "app/TMainForm.h"
#include "core/SettingKeys.h"
#include "store/CatalogueFile.h"
#include "ui/ColumnLayout.h"
#include "ui/FilmGrid.h"
#include "ui/FriendsMoviesColumns.h"
#include "ui/FriendsTab.h"
#include "ui/OwnMoviesColumns.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QTableView>
#include <QTest>

#include <map>

using namespace OwnColumn;

namespace {

// Opens the settings anew on each call and turns every value into text, so two snapshots can be
// compared as plain maps whatever type was written.
std::map<QString, QString> storedValues()
{
    std::map<QString, QString> values;
    QSettings settings(QStringLiteral("Tallowmere"), QStringLiteral("Reelbook"));
    for (const QString& key : settings.allKeys())
        values[key] = settings.value(key).toString();
    return values;
}

void store(const QString& name, int value)
{
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, name, value, rtDWord);
}

// Asks the view's model and not the grid's column, because hiding captions empties only what is
// shown: column().header keeps its text.
QString shownHeader(const FilmGrid& grid, int column)
{
    const auto* view = qobject_cast<QTableView*>(grid.cellArea()->parentWidget());
    return view->horizontalHeader()->model()->headerData(column, Qt::Horizontal).toString();
}

} // namespace

class ColumnLayoutStartTest : public MainWindowFixture {};

// The main window restores the layout as it starts, after the catalogue has filled the grids'
// lists, and writes none of it back.
TEST_F(ColumnLayoutStartTest, TheWindowRestoresTheStoredLayoutAndWritesNothingBack)
{
    {
        TMainForm first(dispatcher);
        ASSERT_TRUE(first.started());
        first.close();
    }
    DetachBase();
    store(SettingKeys::ColumnPos + QString::number(NxImageDelete), 2);
    store(SettingKeys::G2ColumnPos + QString::number(FriendsColumn::NxComboBoxMarket2), -1);
    store(SettingKeys::HideCaptions, 1);
    store(SettingKeys::ShortColumnWidth + QString::number(NxTextFilmName), 250);
    const std::map<QString, QString> before = storedValues();

    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    FilmGrid& own = *form.layout().NextGrid1;
    FilmGrid& friends = *form.friendsTab().NextGrid2;
    EXPECT_TRUE(form.columns().layoutReady());
    EXPECT_EQ(own.columnPosition(NxImageDelete), 2);
    EXPECT_FALSE(friends.columnVisible(FriendsColumn::NxComboBoxMarket2));
    EXPECT_EQ(form.layout().TBXOwnMovies->actions().size(), 19);     // with the detail columns
    EXPECT_EQ(form.layout().TBXFriendsMovies->actions().size(), 12); // with the owner column
    EXPECT_EQ(form.layout().TBXOwnMovies->actions().value(NxTextFilmName)->text(),
              own.column(NxTextFilmName).header);

    QAction* hide = form.layout().TBXHideCaptions;
    EXPECT_TRUE(hide->isEnabled());
    EXPECT_TRUE(hide->isChecked());
    EXPECT_TRUE(shownHeader(own, NxTextFilmName).isEmpty());
    EXPECT_TRUE(shownHeader(friends, FriendsColumn::NxTextFilmName2).isEmpty());
    EXPECT_EQ(own.columnWidth(NxTextFilmName), 250);

    // The wide view holds the code tables' texts the catalogue filled in.
    hide->trigger();
    EXPECT_FALSE(hide->isChecked());
    const QFontMetrics metrics = own.cellArea()->fontMetrics();
    for (int code = 0; code < own.column(NxComboBoxFilmQuality).items.size(); ++code)
        EXPECT_GT(own.columnWidth(NxComboBoxFilmQuality),
                  metrics.horizontalAdvance(own.column(NxComboBoxFilmQuality).items[code]));
    EXPECT_EQ(shownHeader(own, NxTextFilmName), own.column(NxTextFilmName).header);

    // Only the switch was written since the start.
    std::map<QString, QString> after = storedValues();
    EXPECT_EQ(after[SettingKeys::HideCaptions], u"0"_qs);
    after[SettingKeys::HideCaptions] = before.at(SettingKeys::HideCaptions);
    EXPECT_EQ(after, before);
    form.close();
}
