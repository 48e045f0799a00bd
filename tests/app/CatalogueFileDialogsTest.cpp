#include "app/CatalogueFileDialogs.h"
#include "MainWindowFixture.h"
#include "app/TMainForm.h"
#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "lang/Language.h"
#include "lang/LanguageList.h"
#include "lang/SharedTexts.h"
#include "store/CatalogueDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

// What a file dialog showed before it was cancelled.
struct ShownDialog {
    QString title;
    QString folder;
    QString nameColumn;
    bool asked = false;
};

// Runs `open`, which shows a modal file dialog, and cancels the dialog once it is up.
ShownDialog cancelDialogOf(const std::function<void()>& open)
{
    ShownDialog shown;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        shown.asked = true;
        shown.title = dialog->windowTitle();
        shown.folder = QDir(dialog->directory()).absolutePath();
        // Only Qt's own dialog has the list of files; a native one would leave this empty.
        if (auto* list = dialog->findChild<QTreeView*>(); list && list->model())
            shown.nameColumn = list->model()->headerData(0, Qt::Horizontal).toString();
        dialog->reject();
    });
    poll.start();
    open();
    return shown;
}

} // namespace

class CatalogueFileDialogsTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        const QString languages = m_dir.filePath(u"program/Languages"_qs);
        QDir().mkpath(languages);
        for (const char* name : {"English.ini", "Russian.ini"})
            QFile::copy(QStringLiteral(REELBOOK_LANGUAGES_DIR "/") + QLatin1String(name),
                        languages + u'/' + QLatin1String(name));
        overrideLanguageFolders({languages});
    }
    void TearDown() override
    {
        overrideLanguageFolders({});
        resetCurrentLanguage();
        applySharedTexts(Language());
        MainWindowFixture::TearDown();
    }
};

TEST_F(CatalogueFileDialogsTest, TheFileCommandsAskInTheLanguageInUseFromTheCataloguesFolder)
{
    const struct {
        const char* file;
        QString open, create, saveAs, nameColumn;
    } languages[] = {
        {"Russian.ini", u"Открыть"_qs, u"Создать"_qs, u"Сохранить как"_qs, u"Имя"_qs},
        {"English.ini", u"Open"_qs, u"New"_qs, u"Save As"_qs, u"Name"_qs},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.file);
        WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LangFile,
                      QString::fromLatin1(language.file), rtString);
        const QString shelf = m_dir.filePath(u"shelf "_qs + QLatin1String(language.file));
        ASSERT_TRUE(QDir().mkpath(shelf));
        TMainForm form(dispatcher);
        ASSERT_TRUE(form.started());
        form.FileNewAccept(shelf + u"/Films.cgdb"_qs);
        ASSERT_EQ(catalogue().currentFile, shelf + u"/Films.cgdb"_qs);

        const struct {
            QAction* action;
            QString title;
        } commands[] = {
            {form.layout().FileOpen, language.open},
            {form.layout().FileNew, language.create},
            {form.layout().FileSaveAs, language.saveAs},
        };
        for (const auto& command : commands) {
            SCOPED_TRACE(command.title.toStdString());
            const ShownDialog shown = cancelDialogOf([&] { command.action->trigger(); });
            ASSERT_TRUE(shown.asked);
            EXPECT_EQ(shown.title.toStdString(), command.title.toStdString());
            EXPECT_EQ(shown.folder.toStdString(), shelf.toStdString());
            EXPECT_EQ(shown.nameColumn.toStdString(), language.nameColumn.toStdString());
        }
        // Cancelled, each left the catalogue as it was.
        EXPECT_EQ(catalogue().currentFile, shelf + u"/Films.cgdb"_qs);
        EXPECT_EQ(QDir(shelf).entryList(QDir::Files), QStringList{u"Films.cgdb"_qs});
        form.close();
    }
}

TEST_F(CatalogueFileDialogsTest, WithoutACataloguesFolderTheDialogsStartInTheDocuments)
{
    const QString documents = m_dir.filePath(u"Documents"_qs);
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString gone = m_dir.filePath(u"gone/Films.cgdb"_qs);
    const std::function<QString(const QString&)> dialogs[] = {
        [&](const QString& file) { return askCatalogueToOpen(nullptr, file, documents); },
        [&](const QString& file) { return askCatalogueToCreate(nullptr, file, documents); },
        [&](const QString& file) { return askCatalogueToSaveAs(nullptr, file, documents); },
    };
    for (const QString& current : {QString(), gone}) {
        SCOPED_TRACE(current.toStdString());
        for (const auto& ask : dialogs) {
            QString chosen = u"not asked"_qs;
            const ShownDialog shown = cancelDialogOf([&] { chosen = ask(current); });
            ASSERT_TRUE(shown.asked);
            EXPECT_EQ(shown.folder.toStdString(), documents.toStdString());
            EXPECT_TRUE(chosen.isEmpty());
        }
    }
}
