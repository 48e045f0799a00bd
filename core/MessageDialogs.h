#pragma once

#include <QString>

// The shared message dialogs. The store has no widgets: a presenter installed by the
// application shows them (tests install one that answers in advance).
enum class DialogType { Warning, Error, Information, Confirmation, Custom };

enum MsgButton : int {
    mbYes = 0x01,
    mbNo = 0x02,
    mbOK = 0x04,
    mbCancel = 0x08,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
};
using MsgButtons = int;

// The platform's modal results.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

struct MessageRequest {
    QString text;
    DialogType type = DialogType::Information;
    MsgButtons buttons = mbOK;
    int helpContext = 0;
    QString title;     // empty: the platform's caption for the type
    QString checkText; // empty: no check box
};

struct MessageAnswer {
    int result = mrNone;
    bool checked = false;
};

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual MessageAnswer present(const MessageRequest& request) = 0;
};

// Installs the presenter; returns the previous one. Not owned.
MessagePresenter* setMessagePresenter(MessagePresenter* presenter);

// The program's title, which boxes without a caption of their own carry (the main window's
// caption). Kept here, not as the application's display name: the platform would append that to
// every window's title. Empty until set.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// Turns every "#13" into a carriage return and every "#10" into a line feed, ignoring case.
QString expandLineBreaks(QString text);

int ShowMsg(const QString& text, DialogType type, MsgButtons buttons, int helpContext = 0);
MessageAnswer ShowMsgWithCheck(const QString& text, const QString& title, const QString& checkText,
                               DialogType type, MsgButtons buttons, int helpContext = 0);
// The error box the program shows for an error no handler mends: the message and OK.
void ShowError(const QString& message);
// The platform's simple message box: the text and an OK button.
void ShowMessage(const QString& text);
