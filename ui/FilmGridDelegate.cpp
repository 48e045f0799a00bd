#include "FilmGridDelegate.h"

#include "FilmGridModel.h"
#include "core/PlatformDateTime.h"
#include "lang/Language.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>

#include <algorithm>

namespace {

// Blends each channel linearly: with a share of 0.08, a base channel of 1.0 and a tint channel of
// 0.0 give 0.92. Alpha is not carried over, so the result is opaque.
QColor mixed(const QColor& base, const QColor& tint, double share)
{
    return QColor::fromRgbF(static_cast<float>(base.redF() * (1 - share) + tint.redF() * share),
                            static_cast<float>(base.greenF() * (1 - share) + tint.greenF() * share),
                            static_cast<float>(base.blueF() * (1 - share) + tint.blueF() * share));
}

// A number editor that takes any number typed; the value is clamped into the column's range
// when it is read, so no keystroke is dropped for passing the maximum.
class ClampingSpinBox : public QSpinBox {
public:
    ClampingSpinBox(int minimum, int maximum, QWidget* parent)
        : QSpinBox(parent)
    {
        setRange(minimum, maximum);
    }

protected:
    // Judges the form of the text, not its size. Empty text or a lone sign is Intermediate so that
    // typing can go on, and a sign is accepted only as the first character.
    QValidator::State validate(QString& input, int&) const override
    {
        const QString text = input.trimmed();
        if (text.isEmpty() || text == u"-" || text == u"+")
            return QValidator::Intermediate;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!(text[i].isDigit() || (i == 0 && (text[i] == u'-' || text[i] == u'+'))))
                return QValidator::Invalid;
        }
        return QValidator::Acceptable;
    }
    // With a range of 0 to 100, "250" becomes 100 and "-5" becomes 0. The number is parsed as 64
    // bits first, so values beyond int are still compared correctly before the cast.
    int valueFromText(const QString& text) const override
    {
        const QString digits = text.trimmed();
        bool ok = false;
        const qlonglong number = digits.toLongLong(&ok);
        if (!ok) // more digits than a 64-bit number holds
            return digits.startsWith(u'-') ? minimum() : maximum();
        return static_cast<int>(std::clamp<qlonglong>(number, minimum(), maximum()));
    }
    void fixup(QString& input) const override
    {
        int position = 0;
        if (validate(input, position) != QValidator::Acceptable)
            input = textFromValue(value());
    }
};

} // namespace

FilmGridDelegate::FilmGridDelegate(const FilmGridModel* grid, bool tintSorted, QObject* parent)
    : QStyledItemDelegate(parent)
    , grid_(grid)
    , tintSorted_(tintSorted)
{
}

// Icons are cached by the pixmap's cache key, which copies of a pixmap share and which changes
// when its pixels do, so repainting a cell does not build a new icon.
QIcon FilmGridDelegate::crisp(const QPixmap& pixmap) const
{
    auto found = icons_.constFind(pixmap.cacheKey());
    if (found != icons_.constEnd())
        return *found;
    // The same pixmap for the selected state, so that the style does not tint it.
    QIcon icon(pixmap);
    icon.addPixmap(pixmap, QIcon::Selected);
    icons_.insert(pixmap.cacheKey(), icon);
    return icon;
}

void FilmGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const GridColumn& column = grid_->column(index.column());
    if (const QVariant picture = index.data(Qt::DecorationRole); picture.typeId() == QMetaType::QPixmap) {
        const QPixmap pixmap = picture.value<QPixmap>();
        option->icon = crisp(pixmap);
        option->decorationSize = pixmap.deviceIndependentSize().toSize();
    }
    const bool ownRow = index.model() == grid_;
    if (column.kind == GridColumnKind::Increment) {
        if (ownRow) {
            option->text = QString::number(index.row() + 1);
            option->features |= QStyleOptionViewItem::HasDisplay;
        }
        option->displayAlignment = Qt::AlignCenter;
        option->backgroundBrush = option->palette.button();
    } else if (tintSorted_ && ownRow && index.column() == grid_->sortColumn()) {
        const QPalette::ColorRole role = option->features.testFlag(QStyleOptionViewItem::Alternate)
                                             ? QPalette::AlternateBase
                                             : QPalette::Base;
        option->backgroundBrush =
            mixed(option->palette.color(role), option->palette.color(QPalette::Highlight), 0.08);
    }
    if (column.kind == GridColumnKind::Image && option->state.testFlag(QStyle::State_Selected)) {
        // The pictures are drawn for a light cell: on the selection colour their plain parts
        // would outshine the marked ones (unlit stars would read as lit). A light shade of the
        // selection keeps the row marked.
        option->state &= ~QStyle::State_Selected;
        option->backgroundBrush =
            mixed(option->palette.color(QPalette::Base), option->palette.color(QPalette::Highlight), 0.3);
    }
    if (index.data(FilmGridRoles::Caption).toBool())
        option->palette.setBrush(QPalette::Text, option->palette.placeholderText());
}

QWidget* FilmGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const
{
    const GridColumn& column = grid_->column(index.column());
    switch (column.kind) {
    case GridColumnKind::Text: {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (column.maxLength > 0)
            edit->setMaxLength(column.maxLength);
        return edit;
    }
    case GridColumnKind::ComboBox: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(!column.codedItems);
        if (combo->isEditable()) {
            combo->setInsertPolicy(QComboBox::NoInsert);
            if (column.maxLength > 0)
                combo->lineEdit()->setMaxLength(column.maxLength);
        }
        QSize iconSize;
        for (qsizetype i = 0; i < column.items.size(); ++i) {
            const QPixmap pixmap = i < column.itemImages.size() ? column.itemImages[i] : QPixmap();
            combo->addItem(pixmap.isNull() ? QIcon() : crisp(pixmap), column.items[i]);
            iconSize = iconSize.expandedTo(pixmap.deviceIndependentSize().toSize());
        }
        if (!iconSize.isEmpty())
            combo->setIconSize(iconSize);
        return combo;
    }
    case GridColumnKind::Number: {
        auto* spin = new ClampingSpinBox(column.minimum, column.maximum, parent);
        spin->setFrame(false);
        return spin;
    }
    case GridColumnKind::Date: {
        auto* date = new QDateEdit(parent);
        date->setFrame(false);
        date->setCalendarPopup(true);
        const QLocale locale = currentLanguage().locale();
        date->setLocale(locale);
        date->setDisplayFormat(locale.dateFormat(QLocale::ShortFormat));
        return date;
    }
    case GridColumnKind::Increment:
    case GridColumnKind::Image:
    case GridColumnKind::CheckBox:
        return nullptr;
    }
    return nullptr;
}

void FilmGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const GridColumn& column = grid_->column(index.column());
    const QVariant value = index.data(Qt::EditRole);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(value.toString());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (column.codedItems) {
            const int code = value.toInt();
            // With three items, code 5 selects -1, no item, and setModelData then writes the
            // stored code back.
            combo->setCurrentIndex(code >= 0 && code < combo->count() ? code : -1);
        } else {
            // Choosing an index also changes the edit text, and a value that is not among the
            // items gives index -1. Setting the text last shows the stored value either way.
            combo->setCurrentIndex(combo->findText(value.toString()));
            combo->setEditText(value.toString());
        }
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        spin->setValue(value.toInt());
    } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        const QDateTime shown = fromPlatformDateTime(value.toDouble());
        date->setDate(value.toDouble() != 0 && shown.isValid() ? shown.date() : QDate::currentDate());
    }
}

void FilmGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    const GridColumn& column = grid_->column(index.column());
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, edit->text());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (!column.codedItems)
            model->setData(index, combo->currentText());
        else if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentIndex());
        else // a code outside the items, never picked: written back as it was
            model->setData(index, index.data(Qt::EditRole));
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // Takes in text that was typed but not yet turned into a value, so value() below is
        // current.
        spin->interpretText();
        model->setData(index, spin->value());
    } else if (auto* date = qobject_cast<QDateEdit*>(editor)) {
        // The editor shows the date only; the time of day stays.
        const double old = index.data(Qt::EditRole).toDouble();
        // A stored 14:30 keeps its 14:30 on the newly picked day; where no date was stored,
        // midnight is used.
        const QDateTime before = fromPlatformDateTime(old);
        const QTime time = old != 0 && before.isValid() ? before.time() : QTime(0, 0);
        model->setData(index, toPlatformDateTime(QDateTime(date->date(), time)));
    }
}
