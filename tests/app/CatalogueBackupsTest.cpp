// The main window backs up the catalogue it leaves, at its close or for another catalogue, when
// something was written to it since it was opened; File > Restore Backup... opens a restored one.
#include "app/TMainForm.h"
#include "core/ReplaceableTexts.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueBackup.h"
#include "store/CatalogueFile.h"
#include "store/StoredVariables.h"
#include "store/TemporaryFiles.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/WaitFor.h"
#include "ui/RestoreBackupDialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cerrno>

class CatalogueBackupsTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        m_home = qgetenv("HOME");
        m_data = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(u".local/share"_qs)));
        defaultFile = m_dir.filePath(u"Documents/Dored.cgdb"_qs);
        folder = defaultBackupFolder();
        ASSERT_TRUE(folder.startsWith(m_dir.path())) << folder.toStdString();
    }
    void TearDown() override
    {
        qputenv("HOME", m_home);
        if (m_data.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_data);
        CatalogueFixture::TearDown();
    }

    QList<CatalogueBackup> backupsOf(const QString& file) const { return listBackups(file, folder); }
    QString otherCatalogue()
    {
        const QString other = m_dir.filePath(u"Other.cgdb"_qs);
        makeCatalogue(other);
        DetachBase();
        return other;
    }

    TMessagesDispatcher dispatcher;
    QByteArray m_home;
    QByteArray m_data;
    QString defaultFile;
    QString folder;
};

TEST_F(CatalogueBackupsTest, TheCloseBacksUpAChangedCatalogueOnly)
{
    {
        TMainForm form(dispatcher);
        ASSERT_TRUE(form.started());
        form.show();
        form.close();
    }
    EXPECT_TRUE(backupsOf(defaultFile).isEmpty());
    {
        TMainForm form(dispatcher);
        form.show();
        addFilm(u"Alpha"_qs);
        addFilm(u"Beta"_qs);
        form.close();
        // Backed up detached, then attached again for the rest of the program's end.
        EXPECT_TRUE(catalogue().database.connected());
        EXPECT_EQ(catalogue().currentFile, defaultFile);
    }
    const QList<CatalogueBackup> backups = backupsOf(defaultFile);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(backups[0].titles, 2);
    EXPECT_TRUE(presenter.shown().isEmpty());
    AttachBase(backups[0].file);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS where NAME_U in ('Alpha', 'Beta')"_qs).toInt(), 2);
}

TEST_F(CatalogueBackupsTest, EachCommandThatLeavesAChangedCatalogueBacksItUp)
{
    const QString other = otherCatalogue();
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    // Unchanged, left and back: nothing.
    form.FileOpenAccept(other);
    form.FileOpenAccept(defaultFile);
    EXPECT_TRUE(backupsOf(defaultFile).isEmpty());
    EXPECT_TRUE(backupsOf(other).isEmpty());

    SetVar(u"marker"_qs, u"opened"_qs);
    form.FileOpenAccept(other);
    EXPECT_EQ(backupsOf(defaultFile).size(), 1);
    SetVar(u"marker"_qs, u"new"_qs);
    form.FileNewAccept(m_dir.filePath(u"Third.cgdb"_qs));
    EXPECT_EQ(backupsOf(other).size(), 1);
    form.FileOpenAccept(defaultFile);
    SetVar(u"marker"_qs, u"saved as"_qs);
    const QString copy = m_dir.filePath(u"Copy.cgdb"_qs);
    form.FileSaveAsAccept(copy);
    EXPECT_EQ(catalogue().currentFile, copy);
    EXPECT_EQ(GetVar(u"marker"_qs), u"saved as"_qs);
    const QList<CatalogueBackup> backups = backupsOf(defaultFile);
    ASSERT_EQ(backups.size(), 2);
    EXPECT_TRUE(backupsOf(m_dir.filePath(u"Third.cgdb"_qs)).isEmpty());
    EXPECT_TRUE(presenter.shown().isEmpty());
    AttachBase(backups[0].file);
    EXPECT_EQ(GetVar(u"marker"_qs), u"saved as"_qs);
}

TEST_F(CatalogueBackupsTest, AFailedBackupIsShownOnceAndNeverAtTheClose)
{
    const QString other = otherCatalogue();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    {
        // The folder's place is taken by a plain file.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    {
        TMainForm form(dispatcher);
        ASSERT_TRUE(form.started());
        for (const QString& next : {other, defaultFile}) {
            SetVar(u"marker"_qs, next);
            form.FileOpenAccept(next);
            EXPECT_EQ(catalogue().currentFile, next);
        }
        EXPECT_SOON(presenter.shown().size() == 1);
        QTest::qWait(20);
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown()[0].text,
                  formatText(Txt(TextId::ErrBackupWrite), {u"Dored.cgdb"_qs, systemErrorText(ENOTDIR)}));
        SetVar(u"marker"_qs, u"at close"_qs);
        form.close();
    }
    QTest::qWait(20);
    EXPECT_EQ(presenter.shown().size(), 1);
    // What failed to be backed up is whole where it was.
    AttachBase(defaultFile);
    EXPECT_EQ(GetVar(u"marker"_qs), u"at close"_qs);
    AttachBase(other);
    EXPECT_EQ(GetVar(u"marker"_qs), defaultFile);
}

TEST_F(CatalogueBackupsTest, RestoreBackupOpensTheRestoredFileAndBacksUpTheOneItLeaves)
{
    const QString other = otherCatalogue();
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    form.show();
    addFilm(u"Before"_qs);
    form.FileOpenAccept(other);
    form.FileOpenAccept(defaultFile);
    ASSERT_EQ(backupsOf(defaultFile).size(), 1);
    addFilm(u"After"_qs);

    // The dialog comes up from the menu; its first row is restored with its button.
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        ASSERT_SOON(qobject_cast<RestoreBackupDialog*>(QApplication::activeModalWidget()));
        auto* dialog = qobject_cast<RestoreBackupDialog*>(QApplication::activeModalWidget());
        EXPECT_EQ(dialog->list->topLevelItemCount(), 1);
        QTest::mouseClick(dialog->restore, Qt::LeftButton);
        clicked = true;
    });
    form.layout().FileRestoreBackup->trigger();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(presenter.shown().isEmpty());

    const QString restored = catalogue().currentFile;
    EXPECT_TRUE(QFileInfo(restored).fileName().startsWith(u"Dored-restored-"_qs)) << restored.toStdString();
    EXPECT_EQ(QFileInfo(restored).absolutePath(), QFileInfo(defaultFile).absolutePath());
    EXPECT_EQ(form.windowTitle(), QFileInfo(restored).fileName() + u" - Reelbook"_qs);
    EXPECT_EQ(rows(u"select NAME_U from ALL_FILMS where NAME_U in ('Before', 'After')"_qs),
              QList<QVariantList>{{u"Before"_qs}});
    // The catalogue it left was changed: backed up before the restore, and whole.
    EXPECT_EQ(backupsOf(defaultFile).size(), 2);
    AttachBase(defaultFile);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS where NAME_U in ('Before', 'After')"_qs).toInt(), 2);
}

// The close shows no box, so a backup that failed there is told at the next start, once.
TEST_F(CatalogueBackupsTest, ABackupThatFailedAtTheCloseIsToldAtTheNextStartOnce)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    {
        TMainForm form(dispatcher);
        ASSERT_TRUE(form.started());
        SetVar(u"marker"_qs, u"changed"_qs);
        form.close();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(presenter.shown().isEmpty());
    QFile::remove(folder);
    const QString told =
        formatText(Txt(TextId::ErrBackupWrite), {u"Dored.cgdb"_qs, systemErrorText(ENOTDIR)});
    for (const int start : {1, 2}) {
        SCOPED_TRACE(start);
        TMainForm form(dispatcher);
        ASSERT_TRUE(form.started());
        QCoreApplication::processEvents();
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown()[0].text, told);
        form.close();
    }
}
