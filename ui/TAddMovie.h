#pragma once

#include "core/PlatformDateTime.h"

#include <QDialog>
#include <QStringList>

class Language;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The "Add Movie(s)" dialog: one title per line and the properties they share.
class TAddMovie : public QDialog {
    Q_OBJECT

public:
    explicit TAddMovie(QWidget* parent = nullptr);

    // The values the caller sets before showing the dialog and reads after OK.
    int filmType = 0;
    int quality = 0;
    int accessRight = 0;
    int marker = 0;
    int seen = 0;
    QStringList titles;
    int count = 1;
    int rating = 0;
    PlatformDateTime dateAdded = 0;

    QPlainTextEdit* Memo1 = nullptr;
    QComboBox* ComboBoxEx1 = nullptr; // film type
    QComboBox* ComboBoxEx2 = nullptr; // quality
    QSpinBox* UpDown1 = nullptr;      // count
    QSpinBox* UpDown2 = nullptr;      // rating
    QComboBox* ComboBoxEx3 = nullptr; // access right
    QComboBox* ComboBoxEx4 = nullptr; // marker
    QDateTimeEdit* DateTimePicker1 = nullptr;
    QComboBox* ComboBoxEx5 = nullptr; // seen flag
    QPushButton* BitBtn1 = nullptr;   // add
    QPushButton* BitBtn2 = nullptr;   // cancel

    // The dialog's texts in the language, section AddMovies; called when it is made, with the
    // language in use.
    void applyTexts(const Language& language);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void BitBtn1Click();
    // A picked entry becomes the value; a remembered code outside its table stays until then.
    void ComboBoxEx1Change(int index);
    void ComboBoxEx2Change(int index);
    void ComboBoxEx3Change(int index);
    void ComboBoxEx4Change(int index);
    void ComboBoxEx5Change(int index);

    QLabel* m_titlesLabel = nullptr; // Label1
    QGroupBox* m_properties = nullptr;
    QList<QLabel*> m_propertyLabels; // Label5, Label3, Label4, Label6 to Label9, Label2
};
