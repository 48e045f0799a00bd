// File > Restore Backup...: the open catalogue's backups, newest first, one restored as a new
// file beside the catalogue.
#include "ui/RestoreBackupDialog.h"
#include "core/ReplaceableTexts.h"
#include "lang/Language.h"
#include "store/CatalogueBackup.h"
#include "store/CatalogueFile.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

const QDateTime kFirst(QDate(2027, 5, 6), QTime(10, 11, 12));

} // namespace

class RestoreBackupDialogTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        catalogueFile = newCatalogue(u"Shelf.cgdb"_qs);
        folder = path(u"backups"_qs);
    }

    // A backup after each of the names is added, a day apart.
    void backUpAfterEach(const QStringList& names)
    {
        for (qsizetype i = 0; i < names.size(); ++i) {
            AttachBase(catalogueFile);
            addFilm(names[i]);
            backUpAttachedCatalogue(folder, kFirst.addDays(i));
        }
    }

    QString catalogueFile;
    QString folder;
};

TEST_F(RestoreBackupDialogTest, ListsNewestFirstAndRestoresTheChosenOneBesideTheCatalogue)
{
    backUpAfterEach({u"One"_qs, u"Two"_qs, u"Three"_qs});
    AttachBase(catalogueFile);
    addFilm(u"Four"_qs);

    RestoreBackupDialog dialog(catalogueFile, folder);
    int leaves = 0;
    dialog.setBeforeRestore([&] {
        ++leaves;
        DetachBase();
    });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.prompt->text(), formatTxt(TextId::TxtBackupListPrompt, u"Shelf.cgdb"_qs));
    ASSERT_EQ(dialog.list->topLevelItemCount(), 3);
    const QLocale locale = currentLanguage().locale();
    for (int i = 0; i < 3; ++i) {
        const QTreeWidgetItem* item = dialog.list->topLevelItem(i);
        EXPECT_EQ(item->text(0), locale.toString(kFirst.addDays(2 - i), QLocale::ShortFormat)) << i;
        EXPECT_EQ(item->text(1), QString::number(3 - i)) << i;
    }
    EXPECT_EQ(dialog.list->currentItem(), dialog.list->topLevelItem(0));

    // The middle one, chosen with the keyboard, restored with the button.
    dialog.list->setFocus();
    QTest::keyClick(dialog.list, Qt::Key_Down);
    ASSERT_EQ(dialog.list->currentItem(), dialog.list->topLevelItem(1));
    QTest::mouseClick(dialog.restore, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.restoreBegun());
    EXPECT_EQ(leaves, 1);
    EXPECT_TRUE(presenter.shown().isEmpty());

    const QString restored = dialog.restoredFile();
    EXPECT_EQ(QFileInfo(restored).absolutePath(), QFileInfo(catalogueFile).absolutePath());
    EXPECT_TRUE(QFileInfo(restored).fileName().startsWith(u"Shelf-restored-"_qs));
    EXPECT_TRUE(restored.endsWith(u".cgdb"_qs));
    AttachBase(restored);
    EXPECT_EQ(
        rows(u"select NAME_U from ALL_FILMS where NAME_U in ('One', 'Two', 'Three', 'Four') order by ID"_qs),
        (QList<QVariantList>{{u"One"_qs}, {u"Two"_qs}}));
    // The catalogue keeps its own films.
    AttachBase(catalogueFile);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS where NAME_U = 'Four'"_qs).toInt(), 1);
}

TEST_F(RestoreBackupDialogTest, WithoutBackupsItSaysSoAndRestoresNothing)
{
    // Another catalogue's backup is not this one's.
    const QString other = path(u"Other.cgdb"_qs);
    makeCatalogue(other);
    backUpAttachedCatalogue(folder, kFirst);
    AttachBase(catalogueFile);

    RestoreBackupDialog dialog(catalogueFile, folder);
    bool left = false;
    dialog.setBeforeRestore([&] { left = true; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.prompt->text(), formatTxt(TextId::TxtBackupNone, u"Shelf.cgdb"_qs));
    EXPECT_EQ(dialog.list->topLevelItemCount(), 0);
    EXPECT_FALSE(dialog.restore->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(left);
    EXPECT_FALSE(dialog.restoreBegun());
    EXPECT_EQ(QDir(m_dir.path()).entryList({u"*restored*"_qs}), QStringList());
}

TEST_F(RestoreBackupDialogTest, ABackupThatCannotBeRestoredIsToldAndLeavesNoFile)
{
    backUpAfterEach({u"One"_qs});
    // Damaged since: the restore cannot attach it.
    const QString backup = listBackups(catalogueFile, folder).constFirst().file;
    {
        QFile file(backup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, 'x'));
    }
    AttachBase(catalogueFile);
    RestoreBackupDialog dialog(catalogueFile, folder);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(dialog.restore, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.restoreBegun());
    EXPECT_TRUE(dialog.restoredFile().isEmpty());
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_TRUE(presenter.shown()[0].text.startsWith(
        formatText(Txt(TextId::ErrBackupRestore), {QFileInfo(backup).fileName(), QString()})))
        << presenter.shown()[0].text.toStdString();
    const QStringList left = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.filter(u"restored"_qs), QStringList());
    EXPECT_EQ(left.filter(u"reelbook-part"_qs), QStringList());
}
