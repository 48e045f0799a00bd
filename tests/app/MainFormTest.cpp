#include "app/ProgramLog.h"
#include "app/StartCatalogueWindow.h"
#include "app/TMainForm.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueFile.h"
#include "store/CatalogueSteps.h"
#include "store/ReadThroughSlices.h"
#include "store/ServerAddress.h"
#include "store/StoredVariables.h"
#include "store/TemporaryFiles.h"
#include "tests/support/CatalogueFiles.h"
#include "tests/support/CatalogueFixture.h"
#include "tests/support/EngineReadOnly.h"
#include "tests/support/WaitFor.h"
#include "ui/FilmGrid.h"
#include "ui/FolderTree.h"
#include "ui/OwnMoviesColumns.h"
#include "ui/OwnMoviesGrid.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <cerrno>
#include <functional>
#include <vector>

class MainFormTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        m_home = qgetenv("HOME");
        // The default catalogue is expected in Documents under HOME, so HOME is moved into the
        // temporary folder; otherwise a test would work on the user's own files. The old value is
        // kept for TearDown.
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
        makeCatalogue(file);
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

// Opening queues one request of kind 2 and one of kind 4. With the two friend rows in place, the
// Timer3 tick brings 4 to two and queues one 1 and one 3; the Timer4 tick brings 2 to two and
// queues one 5 and one 6. Opening another catalogue must start over: one 2, one 4, and no 1 or 6
// left from before.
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
    // The ticks are called by hand, so the test does not wait 4 or 60 seconds for them.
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

// Each case sets up the disk and the stored path, starts the form and checks which file it opened.
// The stored file wins if it exists, next comes an existing default, and with neither a new
// default is made.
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
        // Clears what the case before left behind, so that each one starts from its own two exists
        // flags.
        QFile::remove(defaultFile);
        QFile::remove(other);
        QDir().mkpath(documents);
        if (c.defaultExists)
            existingCatalogue(defaultFile, u"old default"_qs);
        if (c.otherExists)
            existingCatalogue(other, u"other"_qs);
        // An empty lastFile removes the value altogether rather than storing an empty text.
        if (c.lastFile.isEmpty())
            DeleteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LastFile);
        else
            setText(SettingKeys::LastFile, c.lastFile);

        TMainForm form(dispatcher);
        ASSERT_TRUE(form.started());
        const QString expected = c.expectOther ? other : defaultFile;
        EXPECT_EQ(catalogue().currentFile, expected);
        EXPECT_EQ(text(SettingKeys::LastFile), expected);
        // A catalogue made at this start has no marker, so reading it gives an empty text. For
        // "stored file gone, default there" both flags are false and the text must be "old
        // default".
        EXPECT_EQ(GetVar(u"marker"_qs),
                  c.expectFresh ? QString() : (c.expectOther ? u"other"_qs : u"old default"_qs));
        EXPECT_TRUE(presenter.shown().isEmpty());
        // Releases the file, because the next round deletes and makes these paths again.
        DetachBase();
    }
}

TEST_F(MainFormTest, NewerOrUnversionedCatalogueWarnsAndOpens)
{
    for (const QString& version : {u"2"_qs, QString()}) {
        SCOPED_TRACE(version.toStdString());
        presenter.clear();
        const QString file = m_dir.filePath(u"v%1.cgdb"_qs.arg(version));
        makeCatalogue(file);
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

TEST_F(MainFormTest, AReadOnlyCatalogueWithoutTheLatestStepsOpensAndSaysSoOnce)
{
    const QString file = m_dir.filePath(u"older.cgdb"_qs);
    makeCatalogue(file);
    // As a version before the schema steps left it.
    ExecuteDDL("DROP INDEX ALL_FILMS_GLOBAL_ID");
    ExecuteDDL("DROP INDEX FILM_PROPERTIES_GLOBAL_ID");
    execSql(u"delete from DIF_VARS where NAME_U='schemastep'"_qs);
    DetachBase();
    setEngineReadOnly(file, true);
    setText(SettingKeys::LastFile, file);

    TMainForm form(dispatcher);
    EXPECT_TRUE(form.started());
    EXPECT_EQ(catalogue().currentFile, file);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].text, Txt(TextId::TxtReadOnlyOlderBase));
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Information);
    EXPECT_TRUE(GetVar(u"SchemaStep"_qs).isEmpty());
    DetachBase();
}

TEST_F(MainFormTest, AStepThatFailsEndsTheOpeningWithThePlainMessage)
{
    const QString file = m_dir.filePath(u"blocked.cgdb"_qs);
    makeCatalogue(file);
    DetachBase();
    setText(SettingKeys::LastFile, file);
    QList<CatalogueStep> steps = catalogueSteps();
    steps.append({"a table that is there",
                  [](CatalogueStepWork& work) { work.execute("CREATE TABLE ARCHIV_BASE (X INTEGER)"); }});
    ScopedCatalogueSteps failing(steps);

    TMainForm form(dispatcher);
    EXPECT_FALSE(form.started());
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
    const QString plain =
        formatText(Txt(TextId::TxtSchemaStepFailed), {QString::number(steps.size()), QString()});
    EXPECT_TRUE(presenter.shown()[0].text.startsWith(formatTxt(TextId::ErrOpenBase, plain).left(40)))
        << presenter.shown()[0].text.toStdString();
    EXPECT_TRUE(presenter.shown()[0].text.contains(plain)) << presenter.shown()[0].text.toStdString();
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
        // Only the start is compared, up to the quote after which the engine's own message begins.
        EXPECT_TRUE(presenter.shown()[0].text.startsWith(
            u"Ошибка открытия базы данных. Сообщение сервера: \r\r\""_qs));
        // Closing is what saves the window state after a good start, see
        // CloseSavesStateThatTheNextStartRestores; here it must write nothing.
        form.close();
    }
    // A failed start saves no window state.
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::wsMaximized));
}

TEST_F(MainFormTest, AfterAStartAndAnOpeningTheRootIsSelectedAndAddMakesATopLevelFolder)
{
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    FolderTree& folders = form.folderTree();
    QStringList names{u"Полка"_qs, u"Вторая"_qs};
    folders.setNameAsker([&names](const QString&, const QString&, const QString&) {
        return names.isEmpty() ? std::optional<QString>() : std::optional<QString>(names.takeFirst());
    });
    const auto clickAdd = [&folders] {
        QToolButton* add = folders.addButton();
        QTest::mouseClick(add, Qt::LeftButton, {}, QPoint(4, add->height() / 2));
    };
    const auto topLevel = [this] {
        return rows(u"select FOLDER_NAME_U from FOLDERS_BASE where FOLDER_PARENT=0 order by FOLDER_ID"_qs);
    };

    QTreeWidgetItem* root = folders.tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(folders.tree()->selectedItems(), QList<QTreeWidgetItem*>{root});
    EXPECT_EQ(folders.folderFilter(), 0);
    clickAdd();
    EXPECT_EQ(topLevel(), (QList<QVariantList>{{u"Полка"_qs}}));

    form.FileNewAccept(m_dir.filePath(u"second.cgdb"_qs));
    root = folders.tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(folders.tree()->selectedItems(), QList<QTreeWidgetItem*>{root});
    clickAdd();
    EXPECT_EQ(topLevel(), (QList<QVariantList>{{u"Вторая"_qs}}));
    EXPECT_TRUE(presenter.shown().isEmpty());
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
    // Creation fails because the file exists, one error is shown, and the command still goes on to
    // open that file. The marker proves that it was not emptied first.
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
    // Written after the copy, so it must end up in copy.cgdb alone; going back to the default file
    // still finds "at copy time".
    SetVar(u"marker"_qs, u"changed later"_qs);
    form.FileOpenAccept(defaultFile);
    EXPECT_EQ(GetVar(u"marker"_qs), u"at copy time"_qs);
}

TEST_F(MainFormTest, SaveAsOntoAnExistingFileOpensItUnchanged)
{
    const QString target = existingCatalogue(m_dir.filePath(u"target.cgdb"_qs), u"target data"_qs);
    TMainForm form(dispatcher);
    SetVar(u"marker"_qs, u"source data"_qs);
    // Unlike File New, an existing target is no error here: it is opened as it stands, and the
    // data of the open catalogue is not copied into it.
    form.FileSaveAsAccept(target);
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(catalogue().currentFile, target);
    EXPECT_EQ(GetVar(u"marker"_qs), u"target data"_qs);
    form.FileOpenAccept(defaultFile);
    EXPECT_EQ(GetVar(u"marker"_qs), u"source data"_qs);
}

// The open file vanished: Save As tells why the copy failed, then that the file cannot come back,
// and the program ends as a failed start does.
TEST_F(MainFormTest, SaveAsOfAVanishedFileTellsTheCopyThenTheOpenFailure)
{
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    presenter.clear();
    ASSERT_TRUE(QFile::remove(defaultFile));
    form.FileSaveAsAccept(m_dir.filePath(u"copy.cgdb"_qs));
    ASSERT_EQ(presenter.shown().size(), 3);
    EXPECT_EQ(presenter.shown()[0].text,
              expandLineBreaks(formatTxt(TextId::ErrCreateBase, systemErrorText(ENOENT))));
    for (int i : {1, 2})
        EXPECT_TRUE(presenter.shown()[i].text.startsWith(u"Ошибка открытия базы данных"_qs)) << i;
    EXPECT_FALSE(form.started());
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(u"copy.cgdb"_qs)));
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
        // Reading a variable needs a live connection, so this shows that the old catalogue is
        // usable again and not just named as current.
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
    // The second form stands for the next run, which begins with no catalogue attached.
    DetachBase();
    {
        TMainForm form(dispatcher);
        // Checked before show(): the state is already restored by the constructor.
        EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
        form.show();
        EXPECT_FALSE(form.layout().TBXDockableSearchPanel->isVisible());
        EXPECT_TRUE(form.layout().TBXDockableFolders->isVisible());
        // Leaves the maximized state so that the second close has to store 0 over the 1 from the
        // first.
        form.showNormal();
        form.close();
    }
    EXPECT_EQ(ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::wsMaximized).toInt(), 0);
}

namespace {

// Runs a probe while each box is up, as the user would have it in front of him, then answers
// it through the presenter that was installed before.
class ProbingPresenter final : public MessagePresenter {
public:
    // setMessagePresenter gives back the presenter it replaces, which is kept to answer the boxes
    // and to be put back by the destructor. Several of these must therefore end in reverse order
    // of their making, as locals in nested scopes do.
    explicit ProbingPresenter(std::function<void(const MessageRequest&)> probe)
        : m_probe(std::move(probe))
        , m_previous(setMessagePresenter(this))
    {
    }
    ~ProbingPresenter() override { setMessagePresenter(m_previous); }
    MessageAnswer present(const MessageRequest& request) override
    {
        // A box raised from inside the probe or from the previous presenter re-enters this method,
        // so the depth reaches 2.
        ++m_depth;
        if (m_depth > maxDepth)
            maxDepth = m_depth;
        m_probe(request);
        const MessageAnswer answer = m_previous->present(request);
        --m_depth;
        return answer;
    }
    // Stays 0 if no box came up; 1 means that no box was opened while another was still up.
    int maxDepth = 0;

private:
    std::function<void(const MessageRequest&)> m_probe;
    MessagePresenter* m_previous;
    int m_depth = 0;
};

} // namespace

// A catalogue full of films whose data pages were overwritten, detached.
class DamagedCatalogueTest : public MainFormTest {
protected:
    QString damagedCatalogue()
    {
        const QString file = m_dir.filePath(u"damaged.cgdb"_qs);
        makeCatalogue(file);
        fillWithFilms(3000);
        DetachBase();
        EXPECT_GT(overwriteDataPages(file), 0);
        return file;
    }
    // Own films for more than the first screen, then titles that no copy names, the last of
    // which lie on overwritten pages: only a read of every page of the titles meets them.
    QString damagedBeyondTheFilms(const QString& name, int titles)
    {
        const QString file = m_dir.filePath(name);
        makeCatalogue(file);
        fillWithFilms(300);
        addTitlesWithoutCopies(titles);
        const int relation =
            scalar(u"select RDB$RELATION_ID from RDB$RELATIONS where RDB$RELATION_NAME = 'ALL_FILMS'"_qs)
                .toInt();
        DetachBase();
        EXPECT_GT(overwriteDataPagesOf(file, relation, 0.9, 1.0), 0);
        return file;
    }
};

TEST_F(DamagedCatalogueTest, AtStartUpItIsAnOpenFailureAndTheProgramEnds)
{
    const QString file = damagedCatalogue();
    setText(SettingKeys::LastFile, file);
    TMainForm form(dispatcher);
    // The damage lies beyond the first screen: it is met once the window is there.
    ASSERT_SOON(!presenter.shown().isEmpty() && !form.checkingCatalogue() && !form.loadingFilms());
    EXPECT_FALSE(form.started());
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
    EXPECT_TRUE(
        presenter.shown()[0].text.startsWith(u"Ошибка открытия базы данных. Сообщение сервера: \r\r\""_qs));
    EXPECT_GT(presenter.shown()[0].text.size(), Txt(TextId::ErrOpenBase).size()); // the engine's message
    EXPECT_FALSE(catalogue().database.connected());
    EXPECT_FALSE(form.timers().active());
}

TEST_F(DamagedCatalogueTest, ADamagedPageInventoryIsRefusedAtTheOpeningInPlainWords)
{
    const QString file = m_dir.filePath(u"inventory.cgdb"_qs);
    makeCatalogue(file);
    fillWithFilms(200);
    DetachBase();
    ASSERT_TRUE(damagePageInventory(file));
    setText(SettingKeys::LastFile, file);

    TMainForm form(dispatcher);
    EXPECT_FALSE(form.started());
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
    EXPECT_EQ(presenter.shown()[0].text, formatTxt(TextId::ErrOpenBase, Txt(TextId::TxtEngineDamaged)));
    EXPECT_FALSE(catalogue().database.connected());
    // The engine's own words are kept for the log.
    QFile log(logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << logFilePath().toStdString();
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(
        logged.contains(file + u" cannot be opened: "_qs + Txt(TextId::TxtEngineDamaged) + u" -- "_qs))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(u"page appears encrypted"_qs)) << logged.toStdString();
}

TEST_F(DamagedCatalogueTest, DamageBeyondTheFilmsShownIsMetAfterTheWindowAndRefusedOnceInPlainWords)
{
    const QString file = damagedBeyondTheFilms(u"titles.cgdb"_qs, 20000);
    setText(SettingKeys::LastFile, file);
    struct Asked {
        QString failed;
        bool attached;
        QString lastFile;
    };
    std::vector<Asked> asked;
    setStartCatalogueAsker([&](const QString& failed, const QString&) {
        asked.push_back({failed, catalogue().database.connected(), text(SettingKeys::LastFile)});
        return StartCatalogueAnswer{StartCatalogueAnswer::UseDefault, {}};
    });
    const auto noAsker = qScopeGuard([] { setStartCatalogueAsker({}); });
    {
        TMainForm form(dispatcher);
        form.show();
        // The window first, with the file's films and no box.
        ASSERT_TRUE(form.started());
        EXPECT_EQ(form.windowTitle(), u"titles.cgdb - Reelbook"_qs);
        EXPECT_GT(form.layout().NextGrid1->rowCount(), 0);
        EXPECT_TRUE(presenter.shown().isEmpty());
        EXPECT_TRUE(form.checkingCatalogue());

        ASSERT_SOON(!asked.empty());
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
        EXPECT_EQ(presenter.shown()[0].text, formatTxt(TextId::ErrOpenBase, Txt(TextId::TxtEngineDamaged)));
        QFile log(logFilePath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << logFilePath().toStdString();
        const QString logged = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(
            logged.contains(file + u" cannot be opened: "_qs + Txt(TextId::TxtEngineDamaged) + u" -- "_qs))
            << logged.toStdString();
        // The start's choice, with the file detached and LastFile as a refused start leaves it.
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].failed, file);
        EXPECT_FALSE(asked[0].attached);
        EXPECT_EQ(asked[0].lastFile, file);

        // The default catalogue took its place, and its own check finds nothing.
        EXPECT_TRUE(form.started());
        EXPECT_EQ(catalogue().currentFile, defaultFile);
        EXPECT_EQ(form.windowTitle(), u"Dored.cgdb - Reelbook"_qs);
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.timers().active());
        EXPECT_SOON(!form.checkingCatalogue());
        EXPECT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(asked.size(), 1u);
    }
    // Nothing of what the file held went with the refusal.
    DetachBase();
    ASSERT_NO_THROW(AttachBase(file));
    EXPECT_EQ(scalar(u"select count(*) from FILM_PROPERTIES"_qs).toInt(), 300);
}

TEST_F(DamagedCatalogueTest, AnotherCatalogueOpenedOrTheWindowClosedDuringTheCheckStopsIt)
{
    const QString damaged = damagedBeyondTheFilms(u"titles.cgdb"_qs, 100000);
    const QString other = existingCatalogue(m_dir.filePath(u"other.cgdb"_qs), u"other"_qs);
    setText(SettingKeys::LastFile, damaged);
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    ASSERT_SOON(!form.loadingFilms());
    ASSERT_TRUE(form.checkingCatalogue()) << "the check ended before it could be stopped";

    form.FileOpenAccept(other);
    EXPECT_EQ(catalogue().currentFile, other);
    EXPECT_SOON(!form.checkingCatalogue());
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_TRUE(catalogue().database.connected());
    EXPECT_EQ(GetVar(u"marker"_qs), u"other"_qs);

    // Back to the damaged file; the window closes while its check runs.
    form.FileOpenAccept(damaged);
    ASSERT_EQ(catalogue().currentFile, damaged);
    ASSERT_SOON(!form.loadingFilms());
    ASSERT_TRUE(form.checkingCatalogue());
    form.close();
    EXPECT_FALSE(form.checkingCatalogue());
    // A read of the same pages, the events running between its slices as between the check's,
    // meets the damage; the stopped check does not.
    ReadThroughSlices slices;
    EXPECT_THROW(
        {
            while (slices.read())
                QCoreApplication::processEvents();
        },
        CatalogueError);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_EQ(catalogue().currentFile, damaged);
    EXPECT_TRUE(catalogue().database.connected());
}

TEST_F(DamagedCatalogueTest, FileOpenShowsOneErrorAndGoesBackToThePreviousCatalogue)
{
    const QString file = damagedCatalogue();
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    addFilm(u"Mine"_qs);
    form.ownMovies().RefreshGrid(0, true, true);
    presenter.clear();

    ProbingPresenter probe([&](const MessageRequest&) {
        // Behind the box nothing touches a catalogue, and no tick stacks a second box.
        EXPECT_FALSE(catalogue().database.connected());
        EXPECT_FALSE(form.timers().Timer2.isActive());
        EXPECT_FALSE(form.timers().Timer3.isActive());
        form.timers().Timer2Timer();
        form.timers().Timer3Timer();
        form.timers().Timer4Timer();
    });
    form.FileOpenAccept(file);
    ASSERT_SOON(!presenter.shown().isEmpty() && !form.checkingCatalogue() && !form.loadingFilms());
    EXPECT_EQ(probe.maxDepth, 1);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_TRUE(presenter.shown()[0].text.startsWith(u"Ошибка открытия базы данных"_qs));

    EXPECT_TRUE(form.started());
    EXPECT_EQ(catalogue().currentFile, defaultFile);
    EXPECT_EQ(text(SettingKeys::LastFile), defaultFile);
    EXPECT_EQ(form.windowTitle(), u"Dored.cgdb - Reelbook"_qs);
    EXPECT_TRUE(form.timers().active());
    const FilmGrid& grid = *form.layout().NextGrid1;
    ASSERT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.cellText(OwnColumn::NxTextFilmName, 0), u"Mine"_qs);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 1);
}

TEST_F(MainFormTest, ErrorsOfTheFileCommandsShowOneBoxWhileTheExchangeTimersStandStill)
{
    const QString kept = existingCatalogue(m_dir.filePath(u"kept.cgdb"_qs), u"kept data"_qs);
    const QString junk = m_dir.filePath(u"junk.cgdb"_qs);
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'j'));
    }
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());

    struct Case {
        const char* what;
        std::function<void()> command;
        QString boxStart;
        QString openAfter;
    };
    // The cases run in order on one form. The first reports that kept.cgdb cannot be created but
    // opens it, so it is the catalogue that the other three have to fall back to.
    const Case cases[] = {
        {"File New onto an existing catalogue", [&] { form.FileNewAccept(kept); },
         u"Ошибка создания базы данных"_qs, kept},
        {"File Open of a file that is no catalogue", [&] { form.FileOpenAccept(junk); },
         u"Ошибка открытия базы данных"_qs, kept},
        {"File New into a missing folder", [&] { form.FileNewAccept(m_dir.filePath(u"none/x.cgdb"_qs)); },
         u"Ошибка создания базы данных"_qs, kept},
        {"Save As into a missing folder", [&] { form.FileSaveAsAccept(m_dir.filePath(u"none/y.cgdb"_qs)); },
         u"Ошибка создания базы данных"_qs, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        presenter.clear();
        // Made anew for each case, so maxDepth starts at 0 and the recording presenter is back in
        // place after the round.
        ProbingPresenter probe([&](const MessageRequest&) {
            EXPECT_TRUE(form.timers().paused());
            EXPECT_FALSE(form.timers().Timer2.isActive());
            EXPECT_FALSE(form.timers().Timer3.isActive());
            EXPECT_FALSE(form.timers().Timer4.isActive());
            // Ticks while paused must queue nothing, so the count is compared with its own earlier
            // value and not with a fixed number.
            const int before = dispatcher.pending(TMessagesDispatcher::kUploadOwnList);
            form.timers().Timer2Timer();
            form.timers().Timer3Timer();
            EXPECT_EQ(dispatcher.pending(TMessagesDispatcher::kUploadOwnList), before);
        });
        c.command();
        EXPECT_EQ(probe.maxDepth, 1);
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_TRUE(presenter.shown()[0].text.startsWith(c.boxStart))
            << presenter.shown()[0].text.toStdString();
        EXPECT_EQ(catalogue().currentFile, c.openAfter);
        EXPECT_EQ(GetVar(u"marker"_qs), u"kept data"_qs);
        // The pause has to end with the command, or the exchanges would stand still from then on.
        EXPECT_TRUE(form.timers().active());
        EXPECT_FALSE(form.timers().paused());
    }
}

TEST_F(MainFormTest, AnUnfinishedDefaultCatalogueIsKeptAsideAndMadeAnew)
{
    QDir().mkpath(documents);
    makeUnfinishedCatalogue(defaultFile, 8);
    DetachBase();
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    ASSERT_EQ(presenter.shown().size(), 1);
    // One box names both paths, the old one and the same with .incomplete added.
    EXPECT_EQ(presenter.shown()[0].text, formatText(Txt(TextId::TxtIncompleteBaseMoved),
                                                    {defaultFile, defaultFile + u".incomplete"_qs}));
    EXPECT_TRUE(QFileInfo(defaultFile + u".incomplete"_qs).isFile());
    EXPECT_EQ(catalogue().currentFile, defaultFile);
    EXPECT_EQ(text(SettingKeys::LastFile), defaultFile);
    // Storing a film shows that the new file has working tables, not just the right name.
    addFilm(u"Fits now"_qs);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 1);
}

TEST_F(MainFormTest, AnUnfinishedCatalogueElsewhereIsAnOpenFailure)
{
    const QString other = m_dir.filePath(u"other.cgdb"_qs);
    makeUnfinishedCatalogue(other, 15);
    DetachBase();
    TMainForm form(dispatcher);
    presenter.clear();
    form.FileOpenAccept(other);
    ASSERT_EQ(presenter.shown().size(), 1);
    // The reason is set into the general open error, so the single box says both what failed and
    // why.
    EXPECT_EQ(presenter.shown()[0].text,
              formatTxt(TextId::ErrOpenBase, formatTxt(TextId::TxtIncompleteBase, u"FRIEND_TABLE 0"_qs)));
    EXPECT_TRUE(QFileInfo(other).isFile()); // not moved: it is not the program's own default
    EXPECT_EQ(catalogue().currentFile, defaultFile);
}

TEST_F(MainFormTest, TemporaryFilesThatAKillLeftAreRemovedAtStart)
{
    QDir().mkpath(documents);
    // Lies beside the default catalogue and carries its name, so a plain start has to find it
    // without being given a path.
    const QString leftover = documents + u"/.Dored.cgdb.999999.reelbook-part"_qs;
    {
        QFile f(leftover);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half");
    }
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    EXPECT_FALSE(QFileInfo::exists(leftover));
}

TEST_F(MainFormTest, AGridThatCannotBeFilledFailsTheOpening)
{
    // Every table is there and reads through, but the film list's own read fails.
    const QString odd = m_dir.filePath(u"odd.cgdb"_qs);
    makeCatalogue(odd);
    ExecuteDDL("ALTER TABLE ALL_FILMS DROP FILM_SEE");
    DetachBase();
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    presenter.clear();
    form.FileOpenAccept(odd);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_TRUE(presenter.shown()[0].text.startsWith(u"Ошибка открытия базы данных"_qs));
    EXPECT_TRUE(presenter.shown()[0].text.contains(u"FILM_SEE"_qs))
        << presenter.shown()[0].text.toStdString();
    EXPECT_EQ(catalogue().currentFile, defaultFile);
    EXPECT_EQ(text(SettingKeys::LastFile), defaultFile);
}
