#pragma once

#include "exchange/TrustOnFirstUse.h"

#include <QDialog>

#include <memory>
#include <optional>

class Language;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;
class RegistrationExchange;
class TMessagesDispatcher;

// Creates an account on the catalogue server or records an existing one, and stores it in the
// catalogue's variables. Modal; the server is asked on a worker thread while the page waits.
class TRegistrationWizard : public QDialog {
    Q_OBJECT

public:
    TRegistrationWizard(TMessagesDispatcher& dispatcher, QWidget* parent = nullptr);
    ~TRegistrationWizard() override;

    // Shows the wizard modally; true when an account was stored.
    static bool execute(QWidget* parent, TMessagesDispatcher& dispatcher);

    // True while a request to the server waits for its answer.
    bool waiting() const;

    void reject() override;

    // The wizard's texts in the language, section RegistrationWizard (the texts its pages put
    // on the buttons come from the table of texts); called when it is made, with the language
    // in use.
    void applyTexts(const Language& language);

    QStackedWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* TabSheet4 = nullptr;
    QRadioButton* RadioButton1 = nullptr; // new account
    QRadioButton* RadioButton2 = nullptr; // existing account
    QCheckBox* CheckBox1 = nullptr;       // terms accepted
    QPlainTextEdit* Memo1 = nullptr;      // terms of use
    QLineEdit* Edit1 = nullptr;           // nickname
    QLineEdit* Edit2 = nullptr;           // password
    QLineEdit* Edit3 = nullptr;           // e-mail
    QCheckBox* CheckBox2 = nullptr;       // news
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* Edit4 = nullptr; // the new unique code
    QPushButton* BitBtn1 = nullptr;
    QProgressBar* Busy = nullptr;
    QLineEdit* Edit6 = nullptr;     // unique code of an existing account
    QLineEdit* Edit5 = nullptr;     // its password
    QLabel* Label17 = nullptr;      // waiting for the account check
    QPushButton* Button4 = nullptr; // next
    QPushButton* Button5 = nullptr; // back
    QPushButton* Button6 = nullptr; // cancel / done

private:
    void showPage(QWidget* page);
    void TabSheet1Show();
    void TabSheet2Show();
    void TabSheet3Show();
    void TabSheet4Show();
    void CheckBox1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void Edit2Change();
    void Edit5Change();
    void Edit6Change();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void BitBtn1Click();

    void startRequest(int code, const QByteArray& payload, void (TRegistrationWizard::*done)());
    void setWaiting(bool waiting);
    void RegistrationDone();
    void AccountCheckDone();
    void storeExistingAccount();
    void showConnectionError(const QString& error);

    TMessagesDispatcher& m_dispatcher;
    std::unique_ptr<RegistrationExchange> m_exchange;
    bool m_registered = false;
    std::optional<CertificateChange> m_certificateChange;
};

// The friends tab's entry point.
bool runRegistrationWizard(QWidget* parent, TMessagesDispatcher& dispatcher);
