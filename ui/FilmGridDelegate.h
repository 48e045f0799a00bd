#pragma once

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

class FilmGridModel;

// Paints the grid's cells (pictures at their own size, on a light shade of the selection in a
// selected row; the row number; the sorted column) and makes the in-place editor of each
// column kind. Serves the grid and its input row.
class FilmGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // `tintSorted`: cells of the sorted column get a shade of their own.
    FilmGridDelegate(const FilmGridModel* grid, bool tintSorted, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QIcon crisp(const QPixmap& pixmap) const;

    const FilmGridModel* grid_;
    bool tintSorted_;
    mutable QHash<qint64, QIcon> icons_;
};
