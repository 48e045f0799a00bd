#include "MessageBoxPresenter.h"

#include "core/ReplaceableTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include <array>

namespace {

struct ButtonMap {
    int flag;
    QMessageBox::StandardButton button;
    int result;
};

// A button without a row here can be neither shown nor reported, as both directions of the
// translation use this table.
constexpr std::array<ButtonMap, 7> kButtons{{
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
}};

QMessageBox::Icon iconFor(DialogType type)
{
    switch (type) {
    case DialogType::Warning:
        return QMessageBox::Warning;
    case DialogType::Error:
        return QMessageBox::Critical;
    case DialogType::Information:
        return QMessageBox::Information;
    case DialogType::Confirmation:
        return QMessageBox::Question;
    case DialogType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

QString captionFor(DialogType type)
{
    switch (type) {
    case DialogType::Warning:
        return Txt(TextId::TxtWarningCaption);
    case DialogType::Error:
        return Txt(TextId::TxtErrorCaption);
    case DialogType::Information:
        return Txt(TextId::TxtInformationCaption);
    case DialogType::Confirmation:
        return Txt(TextId::TxtConfirmCaption);
    case DialogType::Custom:
        break;
    }
    // The simple message box has the program's title.
    const QString title = applicationTitle();
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

} // namespace

MessageAnswer MessageBoxPresenter::present(const MessageRequest& request)
{
    QMessageBox box(iconFor(request.type), request.title.isEmpty() ? captionFor(request.type) : request.title,
                    request.text, QMessageBox::NoButton, QApplication::activeWindow());
    // Texts can come from the server or from other users (a nickname): never read as markup.
    box.setTextFormat(Qt::PlainText);
    QMessageBox::StandardButtons buttons;
    for (const ButtonMap& map : kButtons) {
        if (request.buttons & map.flag)
            buttons |= map.button;
    }
    // With no known flag set the box still gets an OK button, so the user can close it.
    box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
    QCheckBox* check = nullptr;
    if (!request.checkText.isEmpty()) {
        check = new QCheckBox(request.checkText, &box);
        box.setCheckBox(check);
    }
    box.exec();
    MessageAnswer answer;
    QAbstractButton* clicked = box.clickedButton();
    // No clicked button gives NoButton, which matches no row of the table, so the loop leaves the
    // result untouched.
    const QMessageBox::StandardButton chosen = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    for (const ButtonMap& map : kButtons) {
        if (map.button == chosen)
            answer.result = map.result;
    }
    // Without a matched button the most cautious offered answer counts: Yes and No without Cancel
    // gives mrNo, OK alone gives mrOk.
    if (answer.result == mrNone)
        answer.result = (request.buttons & mbCancel) ? mrCancel : (request.buttons & mbNo) ? mrNo : mrOk;
    answer.checked = check && check->isChecked();
    return answer;
}
