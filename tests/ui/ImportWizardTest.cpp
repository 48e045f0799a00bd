// The import wizard driven through its pages on real files into a real catalogue, and the
// export dialog's files read back by the readers.
#include "ui/ImportWizard.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueExport.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/WaitFor.h"
#include "transfer/CsvMapping.h"
#include "transfer/ImdbReader.h"
#include "transfer/LetterboxdReader.h"
#include "ui/ExportDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

class ImportWizardTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        newCatalogue();
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Presses Next as the user would: only when the page lets it.
    static bool clickNext(ImportWizard& wizard)
    {
        QAbstractButton* next = wizard.button(QWizard::NextButton);
        if (!next->isVisible() || !next->isEnabled())
            return false;
        QTest::mouseClick(next, Qt::LeftButton);
        return true;
    }

    ImportWizardHooks recordingHooks()
    {
        ImportWizardHooks hooks;
        hooks.importRunning = [this](bool running) { runningCalls << running; };
        hooks.committed = [this] { ++commits; };
        return hooks;
    }

    int titles() { return scalar(u"select count(*) from ALL_FILMS"_qs).toInt(); }
    QList<QVariantList> films()
    {
        return rows(
            u"select f.NAME_U, d.PROD_YEAR, b.FOLDER_NAME_U from FILM_PROPERTIES p join ALL_FILMS f on "
            "f.ID = p.ALL_FILMS_ID left join TITLE_DETAILS d on d.ALL_FILMS_ID = f.ID left join FOLDERS_BASE "
            "b "
            "on b.FOLDER_ID = p.FOLDER_BASE_ID order by f.NAME_U"_qs);
    }

    QList<bool> runningCalls;
    int commits = 0;
};

TEST_F(ImportWizardTest, AnImdbFileGoesThroughThePreviewIntoANewFolderNamedAfterIt)
{
    const QString file = writeFile(
        u"ratings.csv"_qs, "Const,Your Rating,Date Rated,Title,URL,Title Type,Year,Genres,Directors\n"
                           "tt0079944,9,2024-01-02,Stalker,https://www.imdb.com/title/tt0079944/,movie,1979,"
                           "\"Drama, Sci-Fi\",Andrei Tarkovsky\n"
                           "tt0069293,8,2024-01-03,Solaris,,movie,1972,Drama,Andrei Tarkovsky\n"
                           "tt0056111,42,2024-01-04,Ivan's Childhood,,movie,1962,War,Andrei Tarkovsky\n");
    ImportWizard wizard(nullptr, recordingHooks());
    wizard.show();
    wizard.setFiles({file});
    ASSERT_EQ(wizard.files().size(), 1);
    EXPECT_EQ(wizard.files()[0].format, TransferFormat::Imdb);
    EXPECT_EQ(qobject_cast<QComboBox*>(wizard.fileTable->cellWidget(0, 1))->currentText(), u"IMDb"_qs);

    // No generic CSV: no column mapping.
    ASSERT_TRUE(clickNext(wizard));
    EXPECT_EQ(wizard.currentId(), ImportWizard::OptionsPage);
    EXPECT_EQ(wizard.folder->text(), u"ratings"_qs);
    ASSERT_TRUE(clickNext(wizard));
    EXPECT_EQ(wizard.currentId(), ImportWizard::PreviewPage);
    EXPECT_EQ(wizard.previewCounts->text(),
              formatText(Txt(TextId::TxtImportPreviewCounts), {u"2"_qs, u"0"_qs, u"1"_qs}));
    ASSERT_EQ(wizard.previewRows->topLevelItemCount(), 3);
    EXPECT_EQ(wizard.previewRows->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(wizard.previewRows->topLevelItem(0)->child(0)->text(1), u"Stalker"_qs);
    EXPECT_EQ(wizard.previewRows->topLevelItem(2)->child(0)->text(0), u"ratings.csv:4"_qs);
    EXPECT_FALSE(wizard.previewRows->topLevelItem(2)->child(0)->text(2).isEmpty());
    // Nothing is written before the import page.
    EXPECT_EQ(titles(), 0);

    ASSERT_TRUE(clickNext(wizard));
    ASSERT_SOON(wizard.currentId() == ImportWizard::SummaryPage);
    EXPECT_EQ(wizard.summaryText->text(),
              formatText(Txt(TextId::TxtImportSummary), {u"2"_qs, u"0"_qs, u"1"_qs}));
    EXPECT_EQ(wizard.summarySkipped->topLevelItemCount(), 1);
    EXPECT_EQ(runningCalls, (QList<bool>{true, false}));
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(films(), (QList<QVariantList>{{u"Solaris"_qs, 1972, u"ratings"_qs},
                                            {u"Stalker"_qs, 1979, u"ratings"_qs}}));
}

TEST_F(ImportWizardTest, AGenericCsvIsReadByTheColumnsChosenAndTheChoiceIsRememberedForItsHeader)
{
    const QByteArray header = "Фильм;Когда;Заметка\n";
    const QString first = writeFile(u"list.csv"_qs, header + "Зеркало;1975;a\nНостальгия;1983;b\n");
    {
        ImportWizard wizard;
        wizard.show();
        wizard.setFiles({first});
        ASSERT_EQ(wizard.files()[0].format, TransferFormat::Csv);
        ASSERT_TRUE(clickNext(wizard));
        ASSERT_EQ(wizard.currentId(), ImportWizard::MappingPage);
        ASSERT_EQ(wizard.mappingTable->columnCount(), 3);
        EXPECT_EQ(wizard.mappingTable->rowCount(), 3); // the fields' row and both rows of the file
        EXPECT_EQ(wizard.mappingTable->item(2, 0)->text(), u"Ностальгия"_qs);
        // The header names no field it knows: no title yet, so no way on.
        EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
        auto field = [&](int column) {
            return qobject_cast<QComboBox*>(wizard.mappingTable->cellWidget(0, column));
        };
        field(0)->setCurrentIndex(field(0)->findData(static_cast<int>(TransferField::Title)));
        field(1)->setCurrentIndex(field(1)->findData(static_cast<int>(TransferField::Year)));
        field(2)->setCurrentIndex(field(2)->findData(static_cast<int>(TransferField::Review)));
        ASSERT_TRUE(clickNext(wizard));
        wizard.folder->setText(u"Полка/Русское"_qs);
        ASSERT_TRUE(clickNext(wizard));
        ASSERT_TRUE(clickNext(wizard));
        ASSERT_SOON(wizard.currentId() == ImportWizard::SummaryPage);
    }
    EXPECT_EQ(films(), (QList<QVariantList>{{u"Зеркало"_qs, 1975, u"Русское"_qs},
                                            {u"Ностальгия"_qs, 1983, u"Русское"_qs}}));
    EXPECT_EQ(scalar(u"select FILM_REVIEW_U from ALL_FILMS where NAME_U = 'Зеркало'"_qs).toString(), u"a"_qs);

    // The same header in any letter case finds the mapping chosen; another header the default one.
    const QString again = writeFile(u"more.csv"_qs, "ФИЛЬМ;когда;Заметка\nСолярис;1972;c\n");
    const QString other = writeFile(u"other.csv"_qs, "Фильм;Когда\nСолярис;1972\n");
    ImportWizard wizard;
    wizard.setFiles({again, other});
    EXPECT_EQ(wizard.files()[0].mapping,
              (CsvMapping{TransferField::Title, TransferField::Year, TransferField::Review}));
    EXPECT_EQ(wizard.files()[1].mapping, defaultCsvMapping({u"Фильм"_qs, u"Когда"_qs}));
}

TEST_F(ImportWizardTest, CancelLeavesTheCatalogueAsItWasAndTheImportCanBeRunAgain)
{
    addFilm(u"Already there"_qs);
    QByteArray bytes = "Title,Year\n";
    for (int i = 0; i < 3000; ++i)
        bytes += "Film " + QByteArray::number(i) + ",2001\n";
    const QString file = writeFile(u"many.csv"_qs, bytes);
    const QList<QVariantList> before = films();
    ImportWizard wizard(nullptr, recordingHooks());
    wizard.show();
    wizard.setFiles({file});
    ASSERT_TRUE(clickNext(wizard)); // the mapping: Title and Year found by their names
    ASSERT_EQ(wizard.currentId(), ImportWizard::MappingPage);
    ASSERT_TRUE(clickNext(wizard));
    ASSERT_TRUE(clickNext(wizard));
    ASSERT_EQ(wizard.currentId(), ImportWizard::PreviewPage);
    ASSERT_TRUE(clickNext(wizard));
    ASSERT_EQ(wizard.currentId(), ImportWizard::RunPage);
    // Cancelled between two steps, with rows written in its transaction.
    ASSERT_SOON(wizard.progress->value() > 0);
    ASSERT_TRUE(wizard.importRunning());
    QTest::mouseClick(wizard.cancelImport, Qt::LeftButton);
    EXPECT_FALSE(wizard.importRunning());
    EXPECT_EQ(wizard.currentId(), ImportWizard::PreviewPage);
    EXPECT_TRUE(wizard.previewCounts->text().contains(Txt(TextId::TxtImportCancelled)));
    EXPECT_EQ(films(), before);
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(runningCalls, (QList<bool>{true, false}));

    ASSERT_TRUE(clickNext(wizard));
    ASSERT_SOON(wizard.currentId() == ImportWizard::SummaryPage);
    EXPECT_EQ(wizard.summary().added, 3000);
    EXPECT_EQ(titles(), 3001);
    EXPECT_EQ(commits, 1);
}

TEST_F(ImportWizardTest, ClosingTheWizardDuringTheImportRollsItBack)
{
    QByteArray bytes = "Title\n";
    for (int i = 0; i < 2000; ++i)
        bytes += "Film " + QByteArray::number(i) + "\n";
    ImportWizard wizard;
    wizard.show();
    wizard.setFiles({writeFile(u"many.csv"_qs, bytes)});
    while (wizard.currentId() != ImportWizard::RunPage)
        ASSERT_TRUE(clickNext(wizard));
    ASSERT_SOON(wizard.progress->value() > 0);
    wizard.reject();
    EXPECT_FALSE(wizard.importRunning());
    EXPECT_EQ(titles(), 0);
}

TEST_F(ImportWizardTest, ARefusedFileShowsItsMessageAndGoesNoFurther)
{
    QByteArray binary("Title\n");
    binary += QByteArray(64, '\0');
    const QString refused = writeFile(u"broken.csv"_qs, binary);
    const QString good = writeFile(u"good.csv"_qs, "Title\nStalker\n");
    ImportWizard wizard;
    wizard.show();
    wizard.setFiles({good, refused});
    ASSERT_EQ(wizard.fileTable->rowCount(), 2);
    EXPECT_EQ(wizard.fileTable->item(1, 2)->text(), wizard.files()[1].refusal);
    EXPECT_TRUE(wizard.files()[1].refusal.contains(u"broken.csv"_qs))
        << wizard.files()[1].refusal.toStdString();
    EXPECT_FALSE(wizard.filesReady());
    EXPECT_FALSE(clickNext(wizard));

    // A file of no format: the user is told to choose one.
    const QString unknown =
        writeFile(u"notes.bin"_qs, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, '\x01'));
    wizard.setFiles({unknown});
    EXPECT_FALSE(wizard.files()[0].refusal.isEmpty());
    EXPECT_FALSE(clickNext(wizard));
    EXPECT_EQ(titles(), 0);
}

TEST_F(ImportWizardTest, TheExportWritesFilesTheReadersReadBack)
{
    const int first = addFilm(u"Stalker"_qs);
    addFilm(u"Solaris"_qs);
    ExportDialog dialog([first] { return QList<int32_t>{first}; }, m_dir.path());

    struct Case {
        int format;
        bool shownOnly;
        QStringList titles;
    };
    const QList<Case> cases = {
        {0, false, {u"Stalker"_qs, u"Solaris"_qs}},
        {1, false, {u"Stalker"_qs, u"Solaris"_qs}},
        {2, false, {u"Stalker"_qs, u"Solaris"_qs}},
        {2, true, {u"Stalker"_qs}},
    };
    for (const Case& c : cases) {
        dialog.formatChoice->setCurrentIndex(c.format);
        (c.shownOnly ? dialog.shownFilms : dialog.allFilms)->setChecked(true);
        const QString target = path(u"out-%1-%2.csv"_qs.arg(c.format).arg(c.shownOnly));
        ASSERT_TRUE(dialog.exportTo(target)) << dialog.failure->text().toStdString();
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        TransferBatch back;
        switch (dialog.format()) {
        case TransferFormat::Imdb:
            back = readImdb(bytes, target);
            break;
        case TransferFormat::Letterboxd:
            back = readLetterboxd(bytes, target);
            break;
        default:
            back = readCsvFile(bytes, target);
            break;
        }
        QStringList read;
        for (const TransferRecord& record : back.records)
            read << record.title;
        read.sort();
        QStringList expected = c.titles;
        expected.sort();
        EXPECT_EQ(read, expected) << c.format;
        EXPECT_TRUE(back.skipped.isEmpty());
    }

    // A folder that is not there: the reason in plain words, and no file.
    const QString nowhere = path(u"missing/out.csv"_qs);
    EXPECT_FALSE(dialog.exportTo(nowhere));
    EXPECT_TRUE(dialog.failure->text().contains(nowhere));
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_FALSE(dialog.exportTo(QString()));
    EXPECT_EQ(dialog.failure->text(), Txt(TextId::ErrExportNoFile));
}
