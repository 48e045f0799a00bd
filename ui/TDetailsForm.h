#pragma once

#include "lang/Language.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The "User Details" dialog: the account's nickname, unique code and password, the code and
// the password each with a button that copies it to the clipboard.
class TDetailsForm : public QDialog {
    Q_OBJECT

public:
    explicit TDetailsForm(QWidget* parent = nullptr);

    // Set by the creator before the dialog is shown; shown when it is.
    QString nickName;
    QString uniqueCode;
    QString password;
    // The SHA-256 fingerprint trusted for the catalogue server, to compare with the one its
    // owner publishes; empty while none is trusted yet.
    QString serverCertificate;

    // Every text of the dialog in the language; made, it takes the current one.
    void applyTexts(const Language& language = currentLanguage());

    // Ok is also the cancel button: Escape and the window's close button end with OK too.
    void reject() override;

    QTabWidget* PageControl1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr; // the nickname
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr; // the unique code
    QPushButton* BitBtn1 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit2 = nullptr; // the password, masked until ShowPassword is ticked
    QPushButton* BitBtn2 = nullptr;
    QCheckBox* ShowPassword = nullptr;
    QLabel* CertificateLabel = nullptr;
    QLineEdit* Certificate = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void ShowPasswordClick(bool shown);
};
