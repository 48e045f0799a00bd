#pragma once

#include <QDialog>
#include <QUrl>

class QFrame;
class QLabel;
class QPushButton;

// The About box: the program's name, version, web page and support address. Its texts are
// the same in every language.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    static QUrl productPage();
    static QString supportAddress();
    // A new mail to the support address with the subject "reelbook 1.0".
    static QUrl supportMailLink();

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Label1 = nullptr; // the web page
    QLabel* Label2 = nullptr; // the support address
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Label1Click();
    void Label2Click();
};
