#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QWidget>

class FilmGridDelegate;
class FilmGridModel;
class QHeaderView;

// The input row's values, one per column, as a one-row model for the delegate. An unset
// value is invalid; editors start from the column default.
class FilmGridInputModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit FilmGridInputModel(const FilmGridModel* grid, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QVariant value(int column) const { return values_.value(column); }
    void setValue(int column, const QVariant& value);
    void clear();

private:
    const FilmGridModel* grid_;
    QList<QVariant> values_;
};

// The strip under the header where a new row is typed: one cell per column, laid out by the
// header's sections, edited with the grid's editors. Keys sent to the strip go to the open
// editor, or open one on the current column; Enter confirms. Keys the editor passes on stay
// in the strip: they never go back to the editor, nor on to the grid's rows.
class FilmGridInputRow : public QWidget {
    Q_OBJECT

public:
    FilmGridInputRow(const FilmGridModel* grid, QHeaderView* header, QWidget* parent = nullptr);

    FilmGridInputModel* model() const { return model_; }
    void commitEditor();
    void closeEditor();
    // Follows the header's sections and offset.
    void syncGeometry();

signals:
    void confirmed();
    void pressed(); // a mouse press on the strip

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect cellRect(int column) const;
    bool hasEditor(int column) const;
    int firstEditableColumn() const;
    int nextEditableColumn(int column, int step) const;
    void openEditor(int column, QEvent* firstKey);
    void confirm();
    bool focusInEditor() const;
    void sendToEditor(QEvent* event);

    const FilmGridModel* grid_;
    QHeaderView* header_;
    FilmGridInputModel* model_;
    FilmGridDelegate* delegate_;
    QPointer<QWidget> editor_;
    int editorColumn_ = -1;
    int current_ = -1;
    bool forwarding_ = false; // a key is on its way to the editor
};
