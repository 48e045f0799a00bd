// A start that opens no catalogue: after the box, what the user chooses in the window of the
// choice opens, and LastFile changes only once a catalogue is open.
#include "app/StartCatalogueWindow.h"
#include "app/TMainForm.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueFile.h"
#include "store/StoredVariables.h"
#include "tests/support/CatalogueFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>

class StartCatalogueChoiceTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        m_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        documents = m_dir.filePath(u"Documents"_qs);
        defaultFile = documents + u"/Dored.cgdb"_qs;
        damaged = m_dir.filePath(u"damaged.cgdb"_qs);
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(16384, '\x5a'));
        file.close();
        setLastFile(damaged);
        // Each answer is taken with what start-up asked and what LastFile held at that moment.
        setStartCatalogueAsker([this](const QString& failed, const QString& folder) {
            asked.push_back({failed, folder, lastFile(), int(presenter.shown().size())});
            if (answers.empty())
                return StartCatalogueAnswer{};
            const StartCatalogueAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override
    {
        setStartCatalogueAsker({});
        qputenv("HOME", m_home);
        CatalogueFixture::TearDown();
    }

    static void setLastFile(const QString& file)
    {
        WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LastFile, file, rtString);
    }
    static QString lastFile()
    {
        return ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LastFile).toText();
    }
    QString goodCatalogue(const QString& name, const QString& marker)
    {
        const QString file = m_dir.filePath(name);
        makeCatalogue(file);
        SetVar(u"marker"_qs, marker);
        DetachBase();
        return file;
    }

    struct Asked {
        QString failed;
        QString folder;
        QString lastFile;
        int boxesBefore;
    };
    TMessagesDispatcher dispatcher;
    QByteArray m_home;
    QString documents;
    QString defaultFile;
    QString damaged;
    std::deque<StartCatalogueAnswer> answers;
    QList<Asked> asked;
};

TEST_F(StartCatalogueChoiceTest, AfterTheBoxAnotherCatalogueIsOpenedAndBecomesTheLastFile)
{
    const QString other = goodCatalogue(u"other.cgdb"_qs, u"other"_qs);
    answers.push_back({StartCatalogueAnswer::OpenOther, other});
    TMainForm form(dispatcher);
    ASSERT_TRUE(form.started());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].failed, damaged);
    EXPECT_EQ(asked[0].folder, documents + u'/');
    // The box came first, and the choice was made while LastFile still named the damaged file.
    EXPECT_EQ(asked[0].boxesBefore, 1);
    EXPECT_EQ(asked[0].lastFile, damaged);
    ASSERT_EQ(presenter.shown().size(), 1);
    EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
    EXPECT_TRUE(presenter.shown()[0].text.startsWith(u"Ошибка открытия базы данных"_qs));
    EXPECT_EQ(catalogue().currentFile, other);
    EXPECT_EQ(GetVar(u"marker"_qs), u"other"_qs);
    EXPECT_EQ(lastFile(), other);
    EXPECT_EQ(form.windowTitle(), u"other.cgdb - Reelbook"_qs);
    EXPECT_TRUE(form.timers().active());
    EXPECT_TRUE(form.layoutReady());
}

TEST_F(StartCatalogueChoiceTest, EachFailureAsksAgainUntilOneOpens)
{
    const QString alsoDamaged = m_dir.filePath(u"also-damaged.cgdb"_qs);
    ASSERT_TRUE(QFile::copy(damaged, alsoDamaged));
    const QString made = m_dir.filePath(u"made.cgdb"_qs);
    const struct {
        const char* what;
        QList<StartCatalogueAnswer> answers;
        QString opened;
        QStringList failures; // as the asker was given them
    } cases[] = {
        {"another damaged file, then the default, which is made",
         {{StartCatalogueAnswer::OpenOther, alsoDamaged}, {StartCatalogueAnswer::UseDefault, {}}},
         defaultFile,
         {damaged, alsoDamaged}},
        {"a new catalogue", {{StartCatalogueAnswer::CreateNew, made}}, made, {damaged}},
        {"the default that is there", {{StartCatalogueAnswer::UseDefault, {}}}, defaultFile, {damaged}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        presenter.clear();
        setLastFile(damaged);
        answers.assign(c.answers.begin(), c.answers.end());
        TMainForm form(dispatcher);
        ASSERT_TRUE(form.started());
        QStringList failures;
        for (const Asked& a : asked) {
            failures << a.failed;
            EXPECT_EQ(a.lastFile, damaged);
        }
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(presenter.shown().size(), c.failures.size());
        EXPECT_EQ(catalogue().currentFile, c.opened);
        EXPECT_EQ(lastFile(), c.opened);
        EXPECT_EQ(GetVarInt(u"basever"_qs), 1);
        DetachBase();
    }
}

TEST_F(StartCatalogueChoiceTest, ExitEndsTheStartAndLeavesLastFileAlone)
{
    TMainForm form(dispatcher);
    EXPECT_FALSE(form.started());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(lastFile(), damaged);
    EXPECT_FALSE(catalogue().database.connected());
    form.close();
    EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::wsMaximized));
    EXPECT_FALSE(QFileInfo::exists(defaultFile));
}

TEST_F(StartCatalogueChoiceTest, TheWindowAnswersWithTheButtonClickedAndExitOnClose)
{
    const struct {
        const char* what;
        QPushButton* (StartCatalogueWindow::*button)() const;
        StartCatalogueAnswer::Action action;
        int result;
    } buttons[] = {
        {"open another", &StartCatalogueWindow::openOther, StartCatalogueAnswer::OpenOther,
         QDialog::Accepted},
        {"make a new one", &StartCatalogueWindow::createNew, StartCatalogueAnswer::CreateNew,
         QDialog::Accepted},
        {"the default", &StartCatalogueWindow::useDefault, StartCatalogueAnswer::UseDefault,
         QDialog::Accepted},
        {"exit", &StartCatalogueWindow::quit, StartCatalogueAnswer::Quit, QDialog::Rejected},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.what);
        StartCatalogueWindow window(damaged);
        QTimer::singleShot(0, &window, [&] { QTest::mouseClick((window.*b.button)(), Qt::LeftButton); });
        EXPECT_EQ(window.exec(), b.result);
        EXPECT_EQ(window.chosen(), b.action);
    }
    StartCatalogueWindow window(damaged);
    EXPECT_TRUE(window.findChild<QLabel*>(u"StartCatalogueText"_qs)->text().contains(damaged));
    EXPECT_EQ(window.openOther()->text(), Txt(TextId::TxtStartOpenOther));
    // Return takes another catalogue; Escape (as the close button and an orderly close) is Exit.
    QTimer::singleShot(0, &window, [&] { QTest::keyClick(&window, Qt::Key_Return); });
    EXPECT_EQ(window.exec(), QDialog::Accepted);
    EXPECT_EQ(window.chosen(), StartCatalogueAnswer::OpenOther);
    StartCatalogueWindow closed(damaged);
    QTimer::singleShot(0, &closed, [&] { QTest::keyClick(&closed, Qt::Key_Escape); });
    EXPECT_EQ(closed.exec(), QDialog::Rejected);
    EXPECT_EQ(closed.chosen(), StartCatalogueAnswer::Quit);

    // A session that is ending asks nothing.
    int stops = 0;
    EXPECT_EQ(askStartCatalogue(damaged, documents, [&] { return ++stops > 0; }).action,
              StartCatalogueAnswer::Quit);
    EXPECT_EQ(stops, 1);
}
