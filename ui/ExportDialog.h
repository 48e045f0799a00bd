#pragma once

#include "transfer/TransferFormat.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// File > Export...: the format, all films or the rows the own movies grid shows, and the file,
// written under a temporary name and renamed into place when complete.
class ExportDialog : public QDialog {
    Q_OBJECT

public:
    // `shownCopies` gives the copies of the rows the grid shows, in their order.
    ExportDialog(std::function<QList<int32_t>()> shownCopies, const QString& startFolder,
                 QWidget* parent = nullptr);

    TransferFormat format() const;
    // Writes the file; false with the reason shown in the dialog when it could not.
    bool exportTo(const QString& path);
    void accept() override;

    QComboBox* formatChoice = nullptr;
    QRadioButton* allFilms = nullptr;
    QRadioButton* shownFilms = nullptr;
    QLineEdit* fileName = nullptr;
    QPushButton* browse = nullptr;
    QLabel* failure = nullptr;

private:
    void askFile();

    std::function<QList<int32_t>()> m_shownCopies;
    QString m_startFolder;
};
