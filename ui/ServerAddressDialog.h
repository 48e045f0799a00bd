#pragma once

#include <QDialog>

class ExchangeStatus;
class QLabel;
class QLineEdit;
class QPushButton;

// File > Catalogue Server...: the server's address, the certificate trusted for the address as
// typed, and, when the exchanges met another one there, that certificate with a button that
// trusts it in place of the old one.
class ServerAddressDialog : public QDialog {
    Q_OBJECT

public:
    // Without `status` no refused certificate is offered.
    explicit ServerAddressDialog(ExchangeStatus* status, QWidget* parent = nullptr);

    QString textValue() const;
    void setTextValue(const QString& text);

    QLineEdit* address = nullptr;
    QLineEdit* trusted = nullptr;
    QLabel* refusedLabel = nullptr;
    QLineEdit* refused = nullptr;
    QPushButton* acceptCertificate = nullptr;

signals:
    // The refused certificate is now the trusted one.
    void certificateAccepted();

private:
    void showCertificates();
    void trustRefused();

    ExchangeStatus* m_status;
};
