#include "MessageDialogs.h"

#include <QDebug>

namespace {

// Used before the application installs its own, and by programs without windows.
class StderrPresenter final : public MessagePresenter {
public:
    MessageAnswer present(const MessageRequest& request) override
    {
        qWarning().noquote() << request.text;
        if (request.buttons & mbOK)
            return {mrOk, false};
        if (request.buttons & mbNo)
            return {mrNo, false};
        return {mrCancel, false};
    }
};

StderrPresenter fallbackPresenter;
MessagePresenter* installed = &fallbackPresenter;
QString programTitle;

} // namespace

MessagePresenter* setMessagePresenter(MessagePresenter* presenter)
{
    MessagePresenter* previous = installed;
    installed = presenter ? presenter : &fallbackPresenter;
    return previous == &fallbackPresenter ? nullptr : previous;
}

void setApplicationTitle(const QString& title)
{
    programTitle = title;
}

QString applicationTitle()
{
    return programTitle;
}

QString expandLineBreaks(QString text)
{
    text.replace(u"#13"_qs, u"\r"_qs, Qt::CaseInsensitive);
    text.replace(u"#10"_qs, u"\n"_qs, Qt::CaseInsensitive);
    return text;
}

int ShowMsg(const QString& text, DialogType type, MsgButtons buttons, int helpContext)
{
    MessageRequest request;
    request.text = expandLineBreaks(text);
    request.type = type;
    request.buttons = buttons;
    request.helpContext = helpContext;
    return installed->present(request).result;
}

MessageAnswer ShowMsgWithCheck(const QString& text, const QString& title, const QString& checkText,
                               DialogType type, MsgButtons buttons, int helpContext)
{
    MessageRequest request;
    request.text = expandLineBreaks(text);
    request.type = type;
    request.buttons = buttons;
    request.helpContext = helpContext;
    request.title = title;
    request.checkText = checkText;
    MessageAnswer answer = installed->present(request);
    if (checkText.isEmpty())
        answer.checked = false;
    return answer;
}

void ShowError(const QString& message)
{
    ShowMsg(message, DialogType::Error, mbOK);
}

void ShowMessage(const QString& text)
{
    MessageRequest request;
    request.text = text;
    request.type = DialogType::Custom;
    request.buttons = mbOK;
    installed->present(request);
}
