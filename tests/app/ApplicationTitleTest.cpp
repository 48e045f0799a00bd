#include "MainWindowFixture.h"
#include "app/TMainForm.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "store/CatalogueFile.h"
#include "store/StoredVariables.h"
#include "ui/MessageBoxPresenter.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

class ApplicationTitleTest : public MainWindowFixture {
protected:
    void TearDown() override
    {
        QGuiApplication::setApplicationDisplayName({});
        setApplicationTitle({});
        MainWindowFixture::TearDown();
    }
};

TEST_F(ApplicationTitleTest, TheApplicationTitleFollowsTheOpenCatalogue)
{
    TMainForm form(dispatcher);
    EXPECT_EQ(applicationTitle(), u"Dored.cgdb - Reelbook"_qs);
    form.FileNewAccept(m_dir.filePath(u"Вторая.cgdb"_qs));
    EXPECT_EQ(form.windowTitle(), u"Вторая.cgdb - Reelbook"_qs);
    EXPECT_EQ(applicationTitle(), u"Вторая.cgdb - Reelbook"_qs);
}

namespace {

// The title the desktop reads: the platform appends the application's display name, once one
// is set, to every window title that does not end with it.
QString desktopTitle(const QWidget& window)
{
    const QString title = window.windowHandle() ? window.windowHandle()->title() : window.windowTitle();
    const QString displayName = QGuiApplication::applicationDisplayName();
    const bool displayNameSet = displayName != QCoreApplication::applicationName();
    if (!displayNameSet || title.endsWith(displayName))
        return title;
    return title + u" \u2014 "_qs + displayName;
}

} // namespace

TEST_F(ApplicationTitleTest, TheDesktopReadsEachWindowsOwnTitleAfterAnotherCatalogueOpens)
{
    TMainForm form(dispatcher);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(desktopTitle(form), u"Dored.cgdb - Reelbook"_qs);
    form.FileNewAccept(m_dir.filePath(u"Big.cgdb"_qs));
    EXPECT_EQ(desktopTitle(form), u"Big.cgdb - Reelbook"_qs);

    QDialog dialog(&form);
    dialog.setWindowTitle(u"Open"_qs);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(desktopTitle(dialog), u"Open"_qs);
}

TEST_F(ApplicationTitleTest, TheVersionWarningIsCaptionedWithTheApplicationTitle)
{
    const QString file = m_dir.filePath(u"newer.cgdb"_qs);
    makeCatalogue(file);
    SetVar(u"basever"_qs, u"2"_qs);
    DetachBase();
    WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LastFile, file, rtString);

    MessageBoxPresenter boxes;
    MessagePresenter* previous = setMessagePresenter(&boxes);
    QString caption;
    QString text;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                answer.stop();
                caption = box->windowTitle();
                text = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    answer.start();
    {
        TMainForm form(dispatcher);
        EXPECT_TRUE(form.started());
    }
    setMessagePresenter(previous);
    EXPECT_EQ(text, Txt(TextId::TxtNewerBase));
    EXPECT_EQ(caption, u"newer.cgdb - Reelbook"_qs);
}
