#include "CatalogueFile.h"
#include "CatalogueFixture.h"
#include "ReplaceableTexts.h"
#include "ServerAddress.h"
#include "SettingKeys.h"
#include "StoredVariables.h"
#include "TMainForm.h"
#include "TMessagesDispatcher.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>

class MainFormTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        m_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        documents = m_dir.filePath(u"Documents"_qs);
        defaultFile = documents + u"/Dored.cgdb"_qs;
    }
    void TearDown() override
    {
        qputenv("HOME", m_home);
        CatalogueFixture::TearDown();
    }

    // A catalogue made and left detached, as a previous run would leave it.
    QString existingCatalogue(const QString& file, const QString& marker = {})
    {
        CreateNewBase(file);
        if (!marker.isEmpty())
            SetVar(u"marker"_qs, marker);
        DetachBase();
        return file;
    }
    static void setText(const QString& name, const QString& value)
    {
        WriteRegValue(HKEY_CURRENT_USER, kProgramKey, name, value, rtString);
    }
    static QString text(const QString& name)
    {
        return ReadRegValue(HKEY_CURRENT_USER, kProgramKey, name).toText();
    }

    TMessagesDispatcher dispatcher;
    QByteArray m_home;
    QString documents;
    QString defaultFile;
};

TEST_F(MainFormTest, FirstStartMakesWhatItNeeds)
{
    ASSERT_FALSE(QFileInfo::exists(documents));
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    EXPECT_TRUE(form.layoutReady());
    EXPECT_TRUE(QFileInfo(defaultFile).isFile());
    EXPECT_EQ(catalogue().currentFile, defaultFile);
    EXPECT_EQ(text(SettingKeys::LastFile), defaultFile);
    EXPECT_EQ(text(SettingKeys::server), u"localhost:4038"_qs);
    EXPECT_EQ(form.windowTitle(), u"Dored.cgdb - Reelbook"_qs);
    EXPECT_FALSE(form.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form.size(), QSize(777, 603));
    EXPECT_EQ(form.layout().PageControl1->currentIndex(), 0);
    EXPECT_EQ(form.layout().PageControl1->tabText(0), u"Own Movies"_qs);
    EXPECT_EQ(form.layout().PageControl1->tabText(1), u"Friends Movies"_qs);
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(GetVarInt(u"basever"_qs), 1);
}

TEST_F(MainFormTest, OpeningACatalogueRestartsTheExchanges)
{
    TMainForm form(dispatcher);
    EXPECT_TRUE(form.timers().active());
    EXPECT_EQ(form.timers().Timer2.interval(), 500);
    EXPECT_EQ(form.timers().Timer3.interval(), 4000);
    EXPECT_EQ(form.timers().Timer4.interval(), 60000);
    EXPECT_EQ(dispatcher.pending(2), 1);
    EXPECT_EQ(dispatcher.pending(4), 1);
    EXPECT_TRUE(dispatcher.resetSinceStart());

    execSql(u"insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) values (5, 'new friend', 0)"_qs);
    execSql(u"insert into FRIEND_TABLE (FRIEND_ID, NICNAME_U, ADDED) values (6, 'leaving', 3)"_qs);
    form.timers().Timer3Timer();
    EXPECT_EQ(dispatcher.pending(1), 1);
    EXPECT_EQ(dispatcher.pending(3), 1);
    EXPECT_EQ(dispatcher.pending(4), 2);
    form.timers().Timer4Timer();
    EXPECT_EQ(dispatcher.pending(2), 2);
    EXPECT_EQ(dispatcher.pending(5), 1);
    EXPECT_EQ(dispatcher.pending(6), 1);

    form.FileNewAccept(m_dir.filePath(u"second.cgdb"_qs));
    EXPECT_EQ(dispatcher.pending(1), 0);
    EXPECT_EQ(dispatcher.pending(2), 1);
    EXPECT_EQ(dispatcher.pending(4), 1);
    EXPECT_EQ(dispatcher.pending(6), 0);
}

TEST_F(MainFormTest, StoredServerIsKeptAndZeroCountsAsMissing)
{
    setText(SettingKeys::server, u"films.example.net:5000"_qs);
    {
        TMainForm form(dispatcher);
        EXPECT_EQ(text(SettingKeys::server), u"films.example.net:5000"_qs);
        EXPECT_EQ(ServerAddress(), u"films.example.net:5000"_qs);
    }
    setText(SettingKeys::server, u"0"_qs);
    TMainForm form(dispatcher);
    EXPECT_EQ(text(SettingKeys::server), u"localhost:4038"_qs);
}

TEST_F(MainFormTest, StartupChoosesTheCatalogueByTheRules)
{
    struct Case {
        const char* what;
        bool defaultExists;
        QString lastFile; // empty: nothing stored
        bool otherExists;
        bool expectOther;
        bool expectFresh; // the opened file was made at this start
    };
    const QString other = m_dir.filePath(u"other.cgdb"_qs);
    const Case cases[] = {
        {"nothing stored, default there", true, {}, false, false, false},
        {"stored file exists", true, other, true, true, false},
        {"stored file gone, default there", true, other, false, false, false},
        {"stored file gone, no default", false, other, false, false, true},
        {"stored default deleted", false, defaultFile, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(defaultFile);
        QFile::remove(other);
        QDir().mkpath(documents);
        if (c.defaultExists)
            existingCatalogue(defaultFile, u"old default"_qs);
        if (c.otherExists)
            existingCatalogue(other, u"other"_qs);
        if (c.lastFile.isEmpty())
            DeleteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LastFile);
        else
            setText(SettingKeys::LastFile, c.lastFile);

        TMainForm form(dispatcher);
        ASSERT_TRUE(form.started());
        const QString expected = c.expectOther ? other : defaultFile;
        EXPECT_EQ(catalogue().currentFile, expected);
        EXPECT_EQ(text(SettingKeys::LastFile), expected);
        EXPECT_EQ(GetVar(u"marker"_qs),
                  c.expectFresh ? QString() : (c.expectOther ? u"other"_qs : u"old default"_qs));
        EXPECT_TRUE(presenter.shown().isEmpty());
        DetachBase();
    }
}

TEST_F(MainFormTest, NewerOrUnversionedCatalogueWarnsAndOpens)
{
    for (const QString& version : {u"2"_qs, QString()}) {
        SCOPED_TRACE(version.toStdString());
        presenter.clear();
        const QString file = m_dir.filePath(u"v%1.cgdb"_qs.arg(version));
        CreateNewBase(file);
        if (version.isEmpty())
            execSql(u"delete from DIF_VARS where NAME_U='basever'"_qs);
        else
            SetVar(u"basever"_qs, version);
        DetachBase();
        setText(SettingKeys::LastFile, file);

        TMainForm form(dispatcher);
        EXPECT_TRUE(form.started());
        EXPECT_EQ(catalogue().currentFile, file);
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown()[0].text, Txt(TextId::TxtNewerBase));
        DetachBase();
    }
}

TEST_F(MainFormTest, StartupEndsWhenTheCatalogueCannotBeOpened)
{
    const QString junk = m_dir.filePath(u"junk.cgdb"_qs);
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'j'));
    f.close();
    setText(SettingKeys::LastFile, junk);
    {
        TMainForm form(dispatcher);
        EXPECT_FALSE(form.started());
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
        EXPECT_TRUE(presenter.shown()[0].text.startsWith(
            u"Ошибка открытия базы данных. Сообщение сервера: \r\r\""_qs));
        form.close();
    }
    // A failed start saves no window state.
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::wsMaximized));
}

TEST_F(MainFormTest, FileNewMakesAndOpensTheFile)
{
    TMainForm form(dispatcher);
    const QString file = m_dir.filePath(u"Новый.cgdb"_qs);
    form.FileNewAccept(file);
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(catalogue().currentFile, file);
    EXPECT_EQ(form.windowTitle(), u"Новый.cgdb - Reelbook"_qs);
    EXPECT_EQ(text(SettingKeys::LastFile), file);
    EXPECT_EQ(GetVarInt(u"basever"_qs), 1);
}

TEST_F(MainFormTest, FileNewOnAnExistingCatalogueShowsTheErrorThenOpensIt)
{
    const QString file = existingCatalogue(m_dir.filePath(u"kept.cgdb"_qs), u"kept data"_qs);
    TMainForm form(dispatcher);
    form.FileNewAccept(file);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_TRUE(presenter.shown()[0].text.startsWith(u"Ошибка создания базы данных"_qs));
    EXPECT_EQ(catalogue().currentFile, file);
    EXPECT_EQ(GetVar(u"marker"_qs), u"kept data"_qs);
}

TEST_F(MainFormTest, SaveAsCopiesAndLaterChangesGoToTheCopy)
{
    TMainForm form(dispatcher);
    SetVar(u"marker"_qs, u"at copy time"_qs);
    const QString copy = m_dir.filePath(u"copy.cgdb"_qs);
    form.FileSaveAsAccept(copy);
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(catalogue().currentFile, copy);
    EXPECT_EQ(form.windowTitle(), u"copy.cgdb - Reelbook"_qs);
    SetVar(u"marker"_qs, u"changed later"_qs);
    form.FileOpenAccept(defaultFile);
    EXPECT_EQ(GetVar(u"marker"_qs), u"at copy time"_qs);
}

TEST_F(MainFormTest, SaveAsOntoAnExistingFileOpensItUnchanged)
{
    const QString target = existingCatalogue(m_dir.filePath(u"target.cgdb"_qs), u"target data"_qs);
    TMainForm form(dispatcher);
    SetVar(u"marker"_qs, u"source data"_qs);
    form.FileSaveAsAccept(target);
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(catalogue().currentFile, target);
    EXPECT_EQ(GetVar(u"marker"_qs), u"target data"_qs);
    form.FileOpenAccept(defaultFile);
    EXPECT_EQ(GetVar(u"marker"_qs), u"source data"_qs);
}

TEST_F(MainFormTest, FailedOpenKeepsThePreviousCatalogue)
{
    TMainForm form(dispatcher);
    SetVar(u"marker"_qs, u"still here"_qs);
    const QString junk = m_dir.filePath(u"junk.cgdb"_qs);
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("junk");
    f.close();
    for (const QString& bad : {junk, m_dir.filePath(u"missing.cgdb"_qs)}) {
        presenter.clear();
        form.FileOpenAccept(bad);
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_TRUE(presenter.shown()[0].text.startsWith(u"Ошибка открытия базы данных"_qs));
        EXPECT_TRUE(form.started());
        EXPECT_EQ(catalogue().currentFile, defaultFile);
        EXPECT_EQ(text(SettingKeys::LastFile), defaultFile);
        EXPECT_EQ(form.windowTitle(), u"Dored.cgdb - Reelbook"_qs);
        EXPECT_EQ(GetVar(u"marker"_qs), u"still here"_qs);
    }
}

TEST_F(MainFormTest, CloseSavesStateThatTheNextStartRestores)
{
    {
        TMainForm form(dispatcher);
        form.show();
        form.showMaximized();
        form.layout().TBXDockableSearchPanel->hide();
        form.close();
    }
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::wsMaximized).toInt(), 1);
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kFoldersPanelKey, u"OwnMoviesPanels"_qs));
    DetachBase();
    {
        TMainForm form(dispatcher);
        EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
        form.show();
        EXPECT_FALSE(form.layout().TBXDockableSearchPanel->isVisible());
        EXPECT_TRUE(form.layout().TBXDockableFolders->isVisible());
        form.showNormal();
        form.close();
    }
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::wsMaximized).toInt(), 0);
}
