#include "MainWindowFixture.h"
#include "app/TMainForm.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "store/CatalogueFile.h"
#include "store/StoredVariables.h"
#include "ui/MessageBoxPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

class ApplicationTitleTest : public MainWindowFixture {
protected:
    void TearDown() override
    {
        QGuiApplication::setApplicationDisplayName({});
        MainWindowFixture::TearDown();
    }
};

TEST_F(ApplicationTitleTest, TheApplicationTitleFollowsTheOpenCatalogue)
{
    TMainForm form(dispatcher);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), u"Dored.cgdb - Reelbook"_qs);
    form.FileNewAccept(m_dir.filePath(u"Вторая.cgdb"_qs));
    EXPECT_EQ(form.windowTitle(), u"Вторая.cgdb - Reelbook"_qs);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), u"Вторая.cgdb - Reelbook"_qs);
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
