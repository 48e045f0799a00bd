#include "CoverWall.h"

#include "CoverTileDelegate.h"
#include "FilmGrid.h"
#include "FilmListBinding.h"
#include "core/HandlerGuard.h"
#include "store/CatalogueDatabase.h"
#include "store/CopyTitles.h"
#include "store/TitleDetails.h"

#include <QAbstractItemModel>
#include <QMouseEvent>
#include <QScrollBar>

CoverWall::CoverWall(FilmListBinding& films, QWidget* parent)
    : QListView(parent)
    , m_films(films)
    , m_thumbnails(kCachedThumbnails)
{
    setObjectName(QStringLiteral("CoverWall"));
    FilmGrid& grid = films.grid();
    setModel(grid.shownRowsModel());
    // The grid's own selection: what is selected here is selected there.
    QItemSelectionModel* own = selectionModel();
    setSelectionModel(grid.shownRowsSelection());
    delete own;
    setModelColumn(std::max(0, films.column(FilmListBinding::Field::Name)));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(4);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new CoverTileDelegate(*this));
    verticalScrollBar()->setSingleStep(tileSize().height() / 4);

    m_fetchTimer.setSingleShot(true);
    m_fetchTimer.setInterval(kFetchDelayMs);
    connect(&m_fetchTimer, &QTimer::timeout, this, [this] { guarded([&] { fetchPending(); }); });
    // A refresh may have read the rows again: which title a copy shows is asked again.
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { m_titleOfCopy.clear(); });
}

CoverWall::~CoverWall() = default;

QSize CoverWall::tileSize() const
{
    const int line = fontMetrics().height();
    return {kThumbnailSide + 24, kThumbnailSide + 2 * line + 12};
}

CoverWall::Tile CoverWall::tileAt(const QModelIndex& index)
{
    Tile tile;
    const int row = m_films.grid().rowOfShown(index.row());
    if (row < 0)
        return tile;
    tile.title = m_films.grid().cellText(m_films.column(FilmListBinding::Field::Name), row);
    if (const int year = m_films.column(FilmListBinding::Field::Year); year >= 0)
        tile.year = m_films.grid().intCell(year, row);
    const int32_t copy = m_films.key(row);
    const auto known = m_titleOfCopy.constFind(copy);
    if (known == m_titleOfCopy.cend()) {
        askFor(copy);
        return tile;
    }
    const int32_t title = *known;
    if (title == 0)
        return tile; // no longer in the catalogue
    if (const QPixmap* thumbnail = m_thumbnails.object(title))
        tile.thumbnail = *thumbnail;
    else
        askFor(copy);
    return tile;
}

void CoverWall::askFor(int32_t copy)
{
    m_waiting.insert(copy);
    // Restarted by every tile painted: the read waits for the view to stand still.
    m_fetchTimer.start();
}

void CoverWall::fetchPending()
{
    m_fetchTimer.stop();
    if (m_file != catalogue().currentFile) {
        forget();
        m_file = catalogue().currentFile;
    }
    const QSet<int32_t> waiting = std::exchange(m_waiting, {});
    if (waiting.isEmpty())
        return;
    QList<int32_t> unknownCopies;
    for (const int32_t copy : waiting) {
        if (!m_titleOfCopy.contains(copy))
            unknownCopies << copy;
    }
    if (!unknownCopies.isEmpty()) {
        const QHash<int32_t, CopyTitle> titles = readCopyTitles(unknownCopies);
        for (const int32_t copy : std::as_const(unknownCopies))
            m_titleOfCopy.insert(copy, titles.value(copy).titleId);
    }
    QList<int32_t> titles;
    for (const int32_t copy : waiting) {
        const int32_t title = m_titleOfCopy.value(copy);
        if (title != 0 && !m_thumbnails.contains(title) && !titles.contains(title))
            titles << title;
    }
    if (!titles.isEmpty()) {
        ++m_thumbnailReads;
        m_lastRead = titles;
        const QHash<int32_t, QByteArray> read = readTitleThumbnails(titles);
        for (const int32_t title : std::as_const(titles)) {
            auto* thumbnail = new QPixmap;
            if (const QByteArray bytes = read.value(title); !bytes.isEmpty())
                thumbnail->loadFromData(bytes, "JPEG");
            m_thumbnails.insert(title, thumbnail);
        }
    }
    viewport()->update();
}

void CoverWall::invalidateTitles(const QList<int32_t>& titleIds)
{
    for (const int32_t title : titleIds)
        m_thumbnails.remove(title);
    viewport()->update();
}

void CoverWall::forget()
{
    m_titleOfCopy.clear();
    m_thumbnails.clear();
    m_waiting.clear();
    viewport()->update();
}

void CoverWall::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? m_films.grid().rowOfShown(index.row()) : -1;
    if (event->button() != Qt::LeftButton || row < 0) {
        QListView::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // The details follow the selection: the tile double-clicked is what they show.
    if (!selectionModel()->isSelected(index)) {
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    emit tileActivated(row);
}

QModelIndex CoverWall::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The grid leaves the current cell in whatever column was clicked; the wall moves from
    // its own column.
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() != modelColumn())
        selectionModel()->setCurrentIndex(current.siblingAtColumn(modelColumn()),
                                          QItemSelectionModel::NoUpdate);
    return QListView::moveCursor(action, modifiers);
}
