#pragma once

#include "store/CopyTitles.h"
#include "store/TitleDetails.h"

#include <QHash>
#include <QList>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>

class FilmListBinding;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QUrl;

// The details of the titles selected in a film grid, each field edited in place: a change is
// saved when its field loses the focus or on Enter (Ctrl+Enter in the multi-line boxes), in
// one transaction; Escape shows the stored value again. For several titles the fields they
// share are shown and a change, once confirmed, is set on all of them; a friend's film is shown
// read-only. The cover is taken from a file dropped onto the panel or chosen.
class TitleDetailsPanel : public QWidget {
    Q_OBJECT

public:
    enum class Field {
        Title,
        OriginalTitle,
        Year,
        Runtime,
        Directors,
        Cast,
        Writers,
        Genres,
        Countries,
        Plot,
        Review
    };

    // Beyond this many titles the shared values are not read: the fields are offered empty.
    static constexpr int kMaxSharedTitles = 500;

    explicit TitleDetailsPanel(QWidget* parent = nullptr);
    ~TitleDetailsPanel() override;

    // Shows the titles of the rows selected in the grid `films` binds, as the selection changes;
    // a title changed here is written into the grid's title cell, which saves it as the grid's
    // own edits are saved.
    void follow(FilmListBinding& films);
    // Shows the titles of these copies (by PROPERTIES_ID). Raises CatalogueError.
    void showCopies(const QList<int32_t>& propertiesIds);
    // Reads the shown titles again.
    void reload();
    QList<int32_t> shownCopies() const { return m_copies; }
    bool readOnly() const { return m_readOnly; }

    // Takes the cover from an image file for the one title shown; false, after a box saying
    // why, when the image is refused or cannot be stored.
    bool setCoverFromFile(const QString& path);
    void chooseCover();
    void removeCover();

    // What opens the title's IMDb page (the desktop's browser unless set).
    void setUrlOpener(std::function<void(const QUrl&)> opener) { m_urlOpener = std::move(opener); }
    // What asks for the cover's file (a file dialog unless set); an empty name for none.
    void setCoverChooser(std::function<QString()> chooser) { m_coverChooser = std::move(chooser); }

    // Every text of the panel (and of the dock that holds it) in the language in use.
    void applyTexts();

    QLabel* note = nullptr; // what is selected; a friend's film
    QLabel* cover = nullptr;
    QLabel* thumbnail = nullptr;
    QPushButton* chooseCoverButton = nullptr;
    QPushButton* removeCoverButton = nullptr;
    QLineEdit* titleEdit = nullptr;
    QLineEdit* originalTitleEdit = nullptr;
    QSpinBox* yearBox = nullptr;    // its minimum: not known
    QSpinBox* runtimeBox = nullptr; // its minimum (0): not known
    QLineEdit* directorsEdit = nullptr;
    QLineEdit* castEdit = nullptr;
    QLineEdit* writersEdit = nullptr;
    QLineEdit* genresEdit = nullptr;
    QLineEdit* countriesEdit = nullptr;
    QPlainTextEdit* plotEdit = nullptr;
    QPlainTextEdit* reviewEdit = nullptr;
    QLabel* imdbLink = nullptr;

    QWidget* editorOf(Field field) const;

signals:
    // The cover or the details of these titles were saved.
    void titlesChanged(const QList<int32_t>& titleIds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls();
    void followSelection();
    void clearFields();
    void showValues(const TitleDetails& shared, const QList<Field>& mixed);
    void showCover();
    void showImdbLink();
    void setEditable();
    bool singleTitle() const { return m_titles.size() == 1; }
    bool canEdit(Field field) const;
    QVariant valueOf(Field field) const;
    void setValue(Field field, const QVariant& value);
    void setMixed(Field field, bool mixed);
    // Saves the field when it differs from the value shown; the stored value again when the
    // save fails or is not confirmed.
    void commit(Field field);
    void restore(Field field);
    void save(Field field, const QVariant& value);
    QList<int32_t> titleIdsToChange();
    QString labelOf(Field field) const;
    void refreshCompletion(Field field);

    FilmListBinding* m_films = nullptr;
    QTimer m_selectionTimer;
    QList<int32_t> m_copies;
    QList<CopyTitle> m_titles; // one for each title among the copies, when they were read
    bool m_readOnly = false;
    bool m_committing = false;
    QHash<Field, QVariant> m_shown;
    QHash<QObject*, Field> m_fieldOf;
    QHash<Field, QLabel*> m_labels;
    QLabel* m_imdbLabel = nullptr;
    QList<QWidget*> m_rows; // the editors and labels, hidden while nothing is selected
    QByteArray m_coverBytes;
    QByteArray m_thumbnailBytes;
    std::function<void(const QUrl&)> m_urlOpener;
    std::function<QString()> m_coverChooser;
};
