#include "ui/MessageBoxPresenter.h"
#include "core/ReplaceableTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Acts on the message box once it is up, then lets the test read the answer.
void whenBoxShows(std::function<void(QMessageBox*)> act)
{
    // Runs in the event loop that present() starts, so it has to be queued before that call.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Skips boxes that exist but are not on the screen.
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                act(box);
                return;
            }
        }
        // No box yet, so it tries again on the next pass of the loop. Once it has acted it stops,
        // which is why every present() needs its own call.
        whenBoxShows(act);
    });
}

} // namespace

TEST(MessageBoxPresenterTest, AnswersWithTheButtonAndTheCheckBox)
{
    MessageBoxPresenter presenter;
    MessageRequest request;
    request.text = u"Delete selected item(s)?"_qs;
    request.type = DialogType::Information;
    request.buttons = mbYes | mbNo;
    request.checkText = u"Don't show me again"_qs;

    QString shownText;
    QString checkText;
    whenBoxShows([&](QMessageBox* box) {
        shownText = box->text();
        // Copied out here and compared after the box has closed.
        checkText = box->checkBox() ? box->checkBox()->text() : QString();
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        box->checkBox()->setChecked(true);
        box->button(QMessageBox::Yes)->click();
    });
    MessageAnswer answer = presenter.present(request);
    EXPECT_EQ(answer.result, mrYes);
    EXPECT_TRUE(answer.checked);
    EXPECT_EQ(shownText, request.text);
    EXPECT_EQ(checkText, request.checkText);

    whenBoxShows([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    answer = presenter.present(request);
    EXPECT_EQ(answer.result, mrNo);
    // The same request was ticked the first time, so this shows that the tick is not carried over
    // to the next box.
    EXPECT_FALSE(answer.checked);
}

TEST(MessageBoxPresenterTest, ErrorBoxWithOkAndNoCheckBox)
{
    MessageBoxPresenter presenter;
    MessageRequest request;
    request.text = u"Ошибка"_qs;
    request.type = DialogType::Error;
    request.buttons = mbOK;
    // Starts as true, so the check below passes only if the action ran and found no check box.
    bool hadCheckBox = true;
    QString title;
    whenBoxShows([&](QMessageBox* box) {
        hadCheckBox = box->checkBox() != nullptr;
        title = box->windowTitle();
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->button(QMessageBox::Ok)->click();
    });
    const MessageAnswer answer = presenter.present(request);
    EXPECT_EQ(answer.result, mrOk);
    EXPECT_FALSE(hadCheckBox);
    EXPECT_EQ(title, Txt(TextId::TxtErrorCaption));
}

// Replaces each caption with a text that contains its type number, so a title taken from another
// type's entry would not match.
TEST(MessageBoxPresenterTest, CaptionsComeFromTheTableOfTexts)
{
    MessageBoxPresenter presenter;
    struct Case {
        DialogType type;
        TextId caption;
    };
    const Case cases[] = {
        {DialogType::Warning, TextId::TxtWarningCaption},
        {DialogType::Error, TextId::TxtErrorCaption},
        {DialogType::Information, TextId::TxtInformationCaption},
        {DialogType::Confirmation, TextId::TxtConfirmCaption},
    };
    for (const Case& c : cases) {
        setTxt(c.caption, u"Replaced %1"_qs.arg(int(c.type)));
        QString title;
        whenBoxShows([&](QMessageBox* box) {
            title = box->windowTitle();
            // The request sets no buttons, so this relies on OK being there by default.
            box->button(QMessageBox::Ok)->click();
        });
        MessageRequest request;
        request.text = u"text"_qs;
        request.type = c.type;
        presenter.present(request);
        EXPECT_EQ(title, u"Replaced %1"_qs.arg(int(c.type)));
    }
    // The replaced captions would otherwise stay in place for the tests that run after this one.
    resetTexts();

    // The simple message box carries the application's title, which follows the main window.
    QGuiApplication::setApplicationDisplayName(u"films.cgdb - Reelbook"_qs);
    QString title;
    whenBoxShows([&](QMessageBox* box) {
        title = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    MessageRequest plain;
    plain.text = u"plain"_qs;
    plain.type = DialogType::Custom;
    presenter.present(plain);
    EXPECT_EQ(title, u"films.cgdb - Reelbook"_qs);
    // The display name belongs to the whole application, so it is cleared for later tests.
    QGuiApplication::setApplicationDisplayName({});
}

// A friend's nick can contain tags, and they must appear as typed instead of being rendered.
TEST(MessageBoxPresenterTest, TextIsNeverReadAsMarkup)
{
    MessageBoxPresenter presenter;
    MessageRequest request;
    // Uses the default text, so the result does not depend on replacements made elsewhere.
    request.text = formatText(defaultTxt(TextId::TxtFriendRequest), {u"42"_qs, u"<b>Bob</b><img src=x>"_qs});
    request.type = DialogType::Confirmation;
    request.buttons = mbYes | mbNo;
    // Starts with the opposite of the expected value, so PlainText can only have come from the
    // box.
    Qt::TextFormat format = Qt::RichText;
    QString shownText;
    whenBoxShows([&](QMessageBox* box) {
        format = box->textFormat();
        shownText = box->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(presenter.present(request).result, mrNo);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shownText, request.text);
}
