#include "TitleDetailsPanel.h"

#include "FilmGrid.h"
#include "FilmListBinding.h"
#include "core/CatalogueError.h"
#include "core/HandlerGuard.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "images/CoverImage.h"

#include <QBuffer>
#include <QCompleter>
#include <QDesktopServices>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSpinBox>
#include <QStringListModel>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Field = TitleDetailsPanel::Field;

constexpr int kShownCoverHeight = 240;

// Completes the name after the last comma, keeping the names before it.
class NameListCompleter : public QCompleter {
public:
    using QCompleter::QCompleter;

    QStringList splitPath(const QString& path) const override
    {
        return {path.mid(path.lastIndexOf(QLatin1Char(',')) + 1).trimmed()};
    }

    QString pathFromIndex(const QModelIndex& index) const override
    {
        const QString text =
            qobject_cast<QLineEdit*>(widget()) ? static_cast<QLineEdit*>(widget())->text() : QString();
        const qsizetype comma = text.lastIndexOf(QLatin1Char(','));
        const QString before = comma < 0 ? QString() : text.left(comma + 1) + QLatin1Char(' ');
        return before + QCompleter::pathFromIndex(index);
    }
};

std::optional<NameRole> roleOf(Field field)
{
    switch (field) {
    case Field::Directors:
        return NameRole::Director;
    case Field::Cast:
        return NameRole::Cast;
    case Field::Writers:
        return NameRole::Writer;
    case Field::Genres:
        return NameRole::Genre;
    case Field::Countries:
        return NameRole::Country;
    default:
        return std::nullopt;
    }
}

QStringList namesIn(const QString& text)
{
    QStringList names;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString name = part.simplified();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QString joined(const QStringList& names)
{
    return names.join(QStringLiteral(", "));
}

// The value a field shows of the details.
QVariant detailValue(const TitleDetails& details, Field field)
{
    if (const auto role = roleOf(field))
        return joined(details.namesOf(*role));
    switch (field) {
    case Field::OriginalTitle:
        return details.originalTitle;
    case Field::Year:
        return details.year;
    case Field::Runtime:
        return details.runtimeMinutes;
    case Field::Plot:
        return details.plot;
    default:
        return {};
    }
}

constexpr Field kDetailFields[] = {Field::OriginalTitle, Field::Year,      Field::Runtime,
                                   Field::Directors,     Field::Cast,      Field::Writers,
                                   Field::Genres,        Field::Countries, Field::Plot};

QString imdbIdentifier(int32_t number)
{
    return QStringLiteral("tt%1").arg(number, 7, 10, QLatin1Char('0'));
}

QString shortName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

TitleDetailsPanel::TitleDetailsPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TitleDetailsPanel"));
    setAcceptDrops(true);
    m_selectionTimer.setSingleShot(true);
    m_selectionTimer.setInterval(0);
    connect(&m_selectionTimer, &QTimer::timeout, this, [this] { guarded([this] { followSelection(); }); });
    buildControls();
    applyTexts();
    clearFields();
}

TitleDetailsPanel::~TitleDetailsPanel() = default;

void TitleDetailsPanel::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* column = new QVBoxLayout(body);

    note = new QLabel(body);
    note->setObjectName(QStringLiteral("DetailsNote"));
    note->setWordWrap(true);
    column->addWidget(note);

    auto* pictures = new QHBoxLayout;
    cover = new QLabel(body);
    cover->setObjectName(QStringLiteral("DetailsCover"));
    cover->setAlignment(Qt::AlignCenter);
    cover->setWordWrap(true);
    cover->setMinimumSize(120, 120);
    cover->setFrameShape(QFrame::StyledPanel);
    thumbnail = new QLabel(body);
    thumbnail->setObjectName(QStringLiteral("DetailsThumbnail"));
    thumbnail->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    pictures->addWidget(cover, 1);
    pictures->addWidget(thumbnail);
    column->addLayout(pictures);
    auto* coverButtons = new QHBoxLayout;
    chooseCoverButton = new QPushButton(body);
    chooseCoverButton->setObjectName(QStringLiteral("DetailsChooseCover"));
    removeCoverButton = new QPushButton(body);
    removeCoverButton->setObjectName(QStringLiteral("DetailsRemoveCover"));
    coverButtons->addWidget(chooseCoverButton);
    coverButtons->addWidget(removeCoverButton);
    coverButtons->addStretch();
    column->addLayout(coverButtons);
    connect(chooseCoverButton, &QPushButton::clicked, this, guardedSlot([this] { chooseCover(); }));
    connect(removeCoverButton, &QPushButton::clicked, this, guardedSlot([this] { removeCover(); }));
    m_rows << cover << thumbnail << chooseCoverButton << removeCoverButton;

    auto* form = new QFormLayout;
    column->addLayout(form);
    const auto addRow = [&](Field field, QWidget* editor) {
        auto* label = new QLabel(body);
        label->setBuddy(editor);
        m_labels.insert(field, label);
        form->addRow(label, editor);
        m_fieldOf.insert(editor, field);
        editor->installEventFilter(this);
        m_rows << label << editor;
    };
    const auto lineEdit = [&](const char* name, Field field, int maxLength) {
        auto* edit = new QLineEdit(body);
        edit->setObjectName(QLatin1String(name));
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        connect(edit, &QLineEdit::editingFinished, this, [this, field] { commit(field); });
        addRow(field, edit);
        if (roleOf(field)) {
            auto* completer = new NameListCompleter(new QStringListModel(edit), edit);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            completer->setCompletionMode(QCompleter::PopupCompletion);
            edit->setCompleter(completer);
        }
        return edit;
    };
    const auto spinBox = [&](const char* name, Field field, int minimum, int maximum) {
        auto* box = new QSpinBox(body);
        box->setObjectName(QLatin1String(name));
        box->setRange(minimum, maximum);
        box->setKeyboardTracking(false);
        connect(box, &QSpinBox::editingFinished, this, [this, field] { commit(field); });
        addRow(field, box);
        return box;
    };
    const auto textBox = [&](const char* name, Field field) {
        auto* edit = new QPlainTextEdit(body);
        edit->setObjectName(QLatin1String(name));
        edit->setTabChangesFocus(true);
        edit->setMinimumHeight(60);
        addRow(field, edit);
        return edit;
    };

    titleEdit = lineEdit("DetailsTitle", Field::Title, 300);
    originalTitleEdit = lineEdit("DetailsOriginalTitle", Field::OriginalTitle, kMaxOriginalTitleLength);
    yearBox = spinBox("DetailsYear", Field::Year, kMinYear - 1, maxYear());
    runtimeBox = spinBox("DetailsRuntime", Field::Runtime, 0, kMaxRuntimeMinutes);
    directorsEdit = lineEdit("DetailsDirectors", Field::Directors, 0);
    castEdit = lineEdit("DetailsCast", Field::Cast, 0);
    writersEdit = lineEdit("DetailsWriters", Field::Writers, 0);
    genresEdit = lineEdit("DetailsGenres", Field::Genres, 0);
    countriesEdit = lineEdit("DetailsCountries", Field::Countries, 0);
    plotEdit = textBox("DetailsPlot", Field::Plot);
    reviewEdit = textBox("DetailsReview", Field::Review);

    imdbLink = new QLabel(body);
    imdbLink->setObjectName(QStringLiteral("DetailsImdbLink"));
    imdbLink->setTextFormat(Qt::RichText);
    imdbLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    imdbLink->setOpenExternalLinks(false);
    connect(imdbLink, &QLabel::linkActivated, this, [this](const QString& link) {
        if (m_urlOpener)
            m_urlOpener(QUrl(link));
        else
            QDesktopServices::openUrl(QUrl(link));
    });
    m_imdbLabel = new QLabel(body);
    form->addRow(m_imdbLabel, imdbLink);
    m_rows << m_imdbLabel << imdbLink;
    column->addStretch();
}

QWidget* TitleDetailsPanel::editorOf(Field field) const
{
    return static_cast<QWidget*>(m_fieldOf.key(field, nullptr));
}

QString TitleDetailsPanel::labelOf(Field field) const
{
    switch (field) {
    case Field::Title:
        return Txt(TextId::TxtDetailsTitle);
    case Field::OriginalTitle:
        return Txt(TextId::TxtDetailsOriginalTitle);
    case Field::Year:
        return Txt(TextId::TxtDetailsYear);
    case Field::Runtime:
        return Txt(TextId::TxtDetailsRuntime);
    case Field::Directors:
        return Txt(TextId::TxtDetailsDirectors);
    case Field::Cast:
        return Txt(TextId::TxtDetailsCast);
    case Field::Writers:
        return Txt(TextId::TxtDetailsWriters);
    case Field::Genres:
        return Txt(TextId::TxtDetailsGenres);
    case Field::Countries:
        return Txt(TextId::TxtDetailsCountries);
    case Field::Plot:
        return Txt(TextId::TxtDetailsPlot);
    case Field::Review:
        return Txt(TextId::TxtDetailsReview);
    }
    return {};
}

void TitleDetailsPanel::applyTexts()
{
    for (auto it = m_labels.begin(); it != m_labels.end(); ++it)
        it.value()->setText(labelOf(it.key()) + QLatin1Char(':'));
    m_imdbLabel->setText(Txt(TextId::TxtDetailsImdb) + QLatin1Char(':'));
    yearBox->setSpecialValueText(Txt(TextId::TxtDetailsNotKnown));
    runtimeBox->setSpecialValueText(Txt(TextId::TxtDetailsNotKnown));
    chooseCoverButton->setText(Txt(TextId::TxtDetailsChooseCover));
    removeCoverButton->setText(Txt(TextId::TxtDetailsRemoveCover));
    if (auto* dock = qobject_cast<QDockWidget*>(parentWidget()))
        dock->setWindowTitle(Txt(TextId::TxtDetailsPanel));
    // The notes and placeholders follow the language too.
    if (!m_copies.isEmpty())
        guarded([this] { reload(); });
    else
        clearFields();
}

void TitleDetailsPanel::follow(FilmListBinding& films)
{
    m_films = &films;
    connect(&films.grid(), &FilmGrid::selectionChanged, this, [this] { m_selectionTimer.start(); });
    // The grid's own edit of the title shown.
    connect(&films.grid(), &FilmGrid::cellChanged, this, [this](int column, int row) {
        if (!m_films || column != m_films->column(FilmListBinding::Field::Name) || !singleTitle() ||
            titleEdit->hasFocus())
            return;
        if (m_copies.size() == 1 && m_films->key(row) == m_copies.first()) {
            const QString title = m_films->grid().cellText(column, row);
            m_shown[Field::Title] = title;
            setValue(Field::Title, title);
        }
    });
}

void TitleDetailsPanel::followSelection()
{
    if (!m_films)
        return;
    QList<int32_t> keys;
    QSet<int32_t> seen;
    for (const int row : m_films->grid().selectedRows()) {
        const int32_t key = m_films->key(row);
        if (key != 0 && !seen.contains(key)) {
            seen.insert(key);
            keys << key;
        }
    }
    if (keys != m_copies)
        showCopies(keys);
}

void TitleDetailsPanel::reload()
{
    showCopies(m_copies);
}

void TitleDetailsPanel::clearFields()
{
    m_titles.clear();
    m_shown.clear();
    m_readOnly = false;
    m_coverBytes.clear();
    m_thumbnailBytes.clear();
    for (QWidget* row : std::as_const(m_rows))
        row->hide();
    note->setText(Txt(TextId::TxtDetailsNoSelection));
    note->show();
}

void TitleDetailsPanel::showCopies(const QList<int32_t>& propertiesIds)
{
    m_copies = propertiesIds;
    clearFields();
    if (m_copies.isEmpty())
        return;
    const QString count = QString::number(m_copies.size());
    TitleDetails shared;
    QList<Field> mixed;
    if (m_copies.size() > kMaxSharedTitles) {
        note->setText(formatTxt(TextId::TxtDetailsTooMany, count));
    } else {
        const QHash<int32_t, CopyTitle> read = readCopyTitles(m_copies);
        QSet<int32_t> titleIds;
        for (const int32_t key : std::as_const(m_copies)) {
            const auto it = read.find(key);
            if (it == read.end() || titleIds.contains(it->titleId))
                continue;
            titleIds.insert(it->titleId);
            m_titles << *it;
            m_readOnly = m_readOnly || it->owner != 0;
        }
        if (m_titles.isEmpty()) {
            m_copies.clear();
            return;
        }
        QList<TitleDetails> all;
        for (const CopyTitle& title : std::as_const(m_titles))
            all << readTitleDetails(title.titleId);
        shared = all.first();
        for (const Field field : kDetailFields) {
            const QVariant first = detailValue(all.first(), field);
            for (const TitleDetails& details : std::as_const(all)) {
                if (detailValue(details, field) != first) {
                    mixed << field;
                    break;
                }
            }
        }
        if (singleTitle()) {
            m_coverBytes = readTitleCover(m_titles.first().titleId);
            m_thumbnailBytes = readTitleThumbnail(m_titles.first().titleId);
            note->setText(m_readOnly ? Txt(TextId::TxtDetailsReadOnly) : QString());
        } else {
            note->setText(m_readOnly
                              ? Txt(TextId::TxtDetailsReadOnly)
                              : formatTxt(TextId::TxtDetailsSeveral, QString::number(m_titles.size())));
        }
    }
    note->setVisible(!note->text().isEmpty());
    showValues(shared, mixed);
    showCover();
    showImdbLink();
    setEditable();
}

void TitleDetailsPanel::showValues(const TitleDetails& shared, const QList<Field>& mixed)
{
    for (const Field field : kDetailFields) {
        const QVariant value =
            mixed.contains(field) ? detailValue(TitleDetails{}, field) : detailValue(shared, field);
        m_shown[field] = value;
        setValue(field, value);
        setMixed(field, mixed.contains(field));
    }
    const QString title = singleTitle() ? m_titles.first().name : QString();
    const QString review = singleTitle() ? m_titles.first().review : QString();
    m_shown[Field::Title] = title;
    m_shown[Field::Review] = review;
    setValue(Field::Title, title);
    setValue(Field::Review, review);
    for (auto it = m_fieldOf.begin(); it != m_fieldOf.end(); ++it) {
        auto* widget = static_cast<QWidget*>(it.key());
        const bool forOne = it.value() == Field::Title || it.value() == Field::Review;
        widget->setVisible(!forOne || singleTitle());
        m_labels.value(it.value())->setVisible(widget->isVisibleTo(this));
    }
}

void TitleDetailsPanel::setMixed(Field field, bool mixed)
{
    const QString placeholder = mixed ? Txt(TextId::TxtDetailsMixed) : QString();
    if (auto* edit = qobject_cast<QLineEdit*>(editorOf(field)))
        edit->setPlaceholderText(placeholder);
    else if (auto* box = qobject_cast<QPlainTextEdit*>(editorOf(field)))
        box->setPlaceholderText(placeholder);
    else if (auto* spin = qobject_cast<QSpinBox*>(editorOf(field)))
        spin->setToolTip(placeholder);
}

void TitleDetailsPanel::showCover()
{
    const bool one = singleTitle();
    cover->setVisible(one);
    thumbnail->setVisible(one && !m_thumbnailBytes.isEmpty());
    chooseCoverButton->setVisible(one && !m_readOnly);
    removeCoverButton->setVisible(one && !m_readOnly && !m_coverBytes.isEmpty());
    QPixmap picture;
    if (!m_coverBytes.isEmpty() && picture.loadFromData(m_coverBytes)) {
        cover->setPixmap(picture.height() > kShownCoverHeight
                             ? picture.scaledToHeight(kShownCoverHeight, Qt::SmoothTransformation)
                             : picture);
    } else {
        cover->setPixmap({});
        cover->setText(m_readOnly ? Txt(TextId::TxtDetailsCover) : Txt(TextId::TxtDetailsDropCover));
    }
    QPixmap small;
    if (!m_thumbnailBytes.isEmpty() && small.loadFromData(m_thumbnailBytes))
        thumbnail->setPixmap(small);
    else
        thumbnail->setPixmap({});
}

void TitleDetailsPanel::showImdbLink()
{
    const bool linked =
        singleTitle() && m_titles.first().archiveId == kImdbArchiveId && m_titles.first().numberInArchive > 0;
    if (linked) {
        const QString id = imdbIdentifier(m_titles.first().numberInArchive);
        imdbLink->setText(QStringLiteral("<a href=\"https://www.imdb.com/title/%1/\">%1</a>").arg(id));
    } else {
        imdbLink->clear();
    }
    imdbLink->setVisible(linked);
    m_imdbLabel->setVisible(linked);
}

bool TitleDetailsPanel::canEdit(Field field) const
{
    if (m_readOnly || m_copies.isEmpty())
        return false;
    if (field == Field::Title)
        return singleTitle() && m_films && m_films->column(FilmListBinding::Field::Name) >= 0;
    if (field == Field::Review)
        return singleTitle();
    return catalogueHasTitleDetails();
}

void TitleDetailsPanel::setEditable()
{
    for (auto it = m_fieldOf.begin(); it != m_fieldOf.end(); ++it) {
        const bool editable = canEdit(it.value());
        if (auto* edit = qobject_cast<QLineEdit*>(it.key()))
            edit->setReadOnly(!editable);
        else if (auto* box = qobject_cast<QPlainTextEdit*>(it.key()))
            box->setReadOnly(!editable);
        else if (auto* spin = qobject_cast<QSpinBox*>(it.key())) {
            spin->setReadOnly(!editable);
            spin->setButtonSymbols(editable ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
        }
    }
}

QVariant TitleDetailsPanel::valueOf(Field field) const
{
    QWidget* editor = editorOf(field);
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        return edit->text();
    if (auto* box = qobject_cast<QPlainTextEdit*>(editor))
        return box->toPlainText();
    if (field == Field::Year)
        return yearBox->value() < kMinYear ? 0 : yearBox->value();
    if (field == Field::Runtime)
        return runtimeBox->value();
    return {};
}

void TitleDetailsPanel::setValue(Field field, const QVariant& value)
{
    QWidget* editor = editorOf(field);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(value.toString());
        edit->setCursorPosition(0);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(editor)) {
        box->setPlainText(value.toString());
    } else if (field == Field::Year) {
        yearBox->setValue(value.toInt() == 0 ? yearBox->minimum() : value.toInt());
    } else if (field == Field::Runtime) {
        runtimeBox->setValue(value.toInt());
    }
}

void TitleDetailsPanel::restore(Field field)
{
    setValue(field, m_shown.value(field));
}

void TitleDetailsPanel::commit(Field field)
{
    if (m_committing || m_copies.isEmpty() || !canEdit(field))
        return;
    const QVariant value = valueOf(field);
    const QVariant shown = m_shown.value(field);
    const bool names = roleOf(field).has_value();
    if (names ? namesIn(value.toString()) == namesIn(shown.toString()) : value == shown) {
        restore(field);
        return;
    }
    m_committing = true;
    const int count = m_titles.isEmpty() ? int(m_copies.size()) : int(m_titles.size());
    const bool confirmed = count == 1 || ShowMsg(formatText(Txt(TextId::TxtDetailsApplyToAll),
                                                            {labelOf(field), QString::number(count)}),
                                                 DialogType::Confirmation, mbYes | mbNo) == mrYes;
    if (!confirmed || !guarded([&] { save(field, value); }))
        restore(field);
    m_committing = false;
}

QList<int32_t> TitleDetailsPanel::titleIdsToChange()
{
    QList<CopyTitle> titles = m_titles;
    if (titles.isEmpty()) {
        // Beyond the shared read: the titles are looked up now.
        const QHash<int32_t, CopyTitle> read = readCopyTitles(m_copies);
        for (const CopyTitle& title : read) {
            if (title.owner != 0)
                throw CatalogueError(Txt(TextId::TxtDetailsReadOnly));
            titles << title;
        }
    }
    QList<int32_t> ids;
    QSet<int32_t> seen;
    for (const CopyTitle& title : std::as_const(titles)) {
        if (!seen.contains(title.titleId)) {
            seen.insert(title.titleId);
            ids << title.titleId;
        }
    }
    return ids;
}

void TitleDetailsPanel::save(Field field, const QVariant& value)
{
    if (field == Field::Title) {
        const QString title = value.toString();
        const int row = m_films->rowOf(m_copies.first());
        if (title.trimmed().isEmpty() || row < 0) {
            restore(field);
            return;
        }
        // The grid saves it as its own edit, and shows the stored title again when that fails.
        FilmGrid& grid = m_films->grid();
        const int column = m_films->column(FilmListBinding::Field::Name);
        grid.setCell(column, row, title);
        m_titles.first().name = grid.cellText(column, row);
        m_shown[field] = m_titles.first().name;
        setValue(field, m_shown[field]);
        return;
    }
    if (field == Field::Review) {
        saveTitleReview(m_titles.first().titleId, value.toString());
        m_titles.first().review = value.toString();
        m_shown[field] = value;
        return;
    }
    TitleDetailsChange change;
    if (const auto role = roleOf(field))
        change.names.insert(*role, namesIn(value.toString()));
    else if (field == Field::OriginalTitle)
        change.originalTitle = value.toString().trimmed();
    else if (field == Field::Year)
        change.year = value.toInt();
    else if (field == Field::Runtime)
        change.runtimeMinutes = value.toInt();
    else if (field == Field::Plot)
        change.plot = value.toString();
    const QList<int32_t> ids = titleIdsToChange();
    applyTitleDetailsChange(ids, change);
    // The grid's detail columns show what was stored.
    if (m_films)
        m_films->refreshDetails(ids);
    // What the store made of it: names trimmed, repeats dropped.
    const QVariant stored = singleTitle()
                                ? detailValue(readTitleDetails(ids.first()), field)
                                : (roleOf(field) ? QVariant(joined(namesIn(value.toString()))) : value);
    m_shown[field] = stored;
    setValue(field, stored);
    setMixed(field, false);
    emit titlesChanged(ids);
}

void TitleDetailsPanel::refreshCompletion(Field field)
{
    const auto role = roleOf(field);
    auto* edit = qobject_cast<QLineEdit*>(editorOf(field));
    if (!role || !edit || !edit->completer() || edit->isReadOnly())
        return;
    if (auto* model = qobject_cast<QStringListModel*>(edit->completer()->model()))
        guarded([&] { model->setStringList(storedNames(nameKindOf(*role))); });
}

bool TitleDetailsPanel::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = m_fieldOf.constFind(watched);
    if (it == m_fieldOf.constEnd())
        return QWidget::eventFilter(watched, event);
    const Field field = it.value();
    const bool multiLine = qobject_cast<QPlainTextEdit*>(watched) != nullptr;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && canEdit(field)) {
            restore(field);
            return true;
        }
        if (multiLine && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::ControlModifier)) {
            commit(field);
            return true;
        }
        break;
    }
    case QEvent::ShortcutOverride:
        // Escape belongs to the field while it is edited.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && canEdit(field)) {
            event->accept();
            return true;
        }
        break;
    case QEvent::FocusIn:
        refreshCompletion(field);
        break;
    case QEvent::FocusOut:
        if (multiLine)
            commit(field);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TitleDetailsPanel::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    const bool local = data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile();
    if (singleTitle() && !m_readOnly && (local || data->hasImage()))
        event->acceptProposedAction();
}

void TitleDetailsPanel::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!singleTitle() || m_readOnly)
        return;
    event->acceptProposedAction();
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile()) {
        const QString path = data->urls().first().toLocalFile();
        guarded([&] { setCoverFromFile(path); });
        return;
    }
    if (data->hasImage()) {
        // An image a program hands over in memory.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        qvariant_cast<QImage>(data->imageData()).save(&buffer, "PNG");
        const CoverImages images = coverFromData(bytes);
        if (!images.ok()) {
            ShowMsg(formatTxt(TextId::ErrCoverUnreadable, QString()), DialogType::Warning, mbOK);
            return;
        }
        guarded([&] {
            saveTitleCover(m_titles.first().titleId, images.cover, images.thumbnail);
            m_coverBytes = images.cover;
            m_thumbnailBytes = images.thumbnail;
            showCover();
            emit titlesChanged({m_titles.first().titleId});
        });
    }
}

bool TitleDetailsPanel::setCoverFromFile(const QString& path)
{
    if (!singleTitle() || m_readOnly)
        return false;
    const CoverImages images = coverFromFile(path);
    switch (images.refusal) {
    case CoverRefusal::None:
        break;
    case CoverRefusal::Unreadable:
        ShowMsg(formatTxt(TextId::ErrCoverUnreadable, shortName(path)), DialogType::Warning, mbOK);
        return false;
    case CoverRefusal::FileTooLarge:
        ShowMsg(formatTxt(TextId::ErrCoverFileTooLarge, shortName(path)), DialogType::Warning, mbOK);
        return false;
    case CoverRefusal::TooManyPixels:
        ShowMsg(formatTxt(TextId::ErrCoverTooManyPixels, shortName(path)), DialogType::Warning, mbOK);
        return false;
    }
    if (!guarded([&] { saveTitleCover(m_titles.first().titleId, images.cover, images.thumbnail); }))
        return false;
    m_coverBytes = images.cover;
    m_thumbnailBytes = images.thumbnail;
    showCover();
    emit titlesChanged({m_titles.first().titleId});
    return true;
}

void TitleDetailsPanel::chooseCover()
{
    if (!singleTitle() || m_readOnly)
        return;
    QString path;
    if (m_coverChooser) {
        path = m_coverChooser();
    } else {
        QStringList patterns;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        const QString filter = QStringLiteral("%1 (%2)").arg(Txt(TextId::TxtDetailsCoverFilter),
                                                             patterns.join(QLatin1Char(' ')));
        path = QFileDialog::getOpenFileName(this, Txt(TextId::TxtDetailsCover), QString(), filter);
    }
    if (!path.isEmpty())
        setCoverFromFile(path);
}

void TitleDetailsPanel::removeCover()
{
    if (!singleTitle() || m_readOnly || m_coverBytes.isEmpty())
        return;
    removeTitleCover(m_titles.first().titleId);
    m_coverBytes.clear();
    m_thumbnailBytes.clear();
    showCover();
    emit titlesChanged({m_titles.first().titleId});
}
