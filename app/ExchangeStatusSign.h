#pragma once

#include <QLabel>

class ExchangeStatus;

// The status bar's quiet sign of the exchanges with the catalogue server: hidden while they run,
// otherwise why they are paused and when the server last answered. Its tool tip gives the error.
class ExchangeStatusSign : public QLabel {
    Q_OBJECT

public:
    ExchangeStatusSign(ExchangeStatus& status, QWidget* parent = nullptr);

    // Writes the text anew, in the language in use.
    void refresh();

private:
    ExchangeStatus& m_status;
};
