#include "OwnMoviesGrid.h"

#include "FilmGrid.h"
#include "OwnMoviesColumns.h"
#include "core/CatalogueError.h"
#include "core/CodeTables.h"
#include "core/HandlerGuard.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/FilmList.h"
#include "store/FilmOperations.h"
#include "store/FriendList.h"
#include "store/TitleDetails.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>

#include <optional>
#include <unordered_set>
#include <utility>

using namespace OwnColumn;

namespace {

// A slice of the load: rows are read in batches until this much time has passed. The rows
// read are shown at most this often: each showing repaints the window, which costs more than
// adding them.
constexpr int kSliceMs = 4;
constexpr qsizetype kSliceRows = 256;
constexpr int kShowEveryMs = 100;

FilmGrid& withOwnMoviesColumns(FilmGrid& grid)
{
    grid.setObjectName(QStringLiteral("NextGrid1"));
    addOwnMoviesColumns(grid);
    // The titles and the input row's hint get the room the other columns leave.
    grid.setFillColumn(OwnColumn::NxTextFilmName);
    return grid;
}

// Enough of a title to tell which one it is.
QString shortened(const QString& title)
{
    constexpr int kShown = 60;
    return title.size() <= kShown ? title : title.left(kShown) + QChar(0x2026);
}

} // namespace

OwnMoviesGrid::OwnMoviesGrid(FilmGrid& grid, TMessagesDispatcher& dispatcher, QObject* parent)
    : QObject(parent)
    , m_grid(grid)
    , m_dispatcher(dispatcher)
    , m_films(withOwnMoviesColumns(grid), ownMoviesFilmListColumns())
{
    m_grid.setInputRowEnabled(true);
    // An in-place edit never empties a title: the old one stays, as the input row refuses an
    // entry without one.
    m_grid.setEditCheck([](int column, int, const QVariant& value) {
        if (column != NxTextFilmName)
            return true;
        const QString title = value.toString();
        return !title.isEmpty() && title.size() <= kTitleMaxLength;
    });

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(100);
    Timer1.setSingleShot(true);
    // Every handler at the edge of the event loop: an error is reported there.
    connect(&Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    // A slice whenever the queue has no input waiting.
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, [this] {
        std::optional<CatalogueError> failed;
        const bool read = guarded([&] {
            try {
                readSlice(kSliceMs);
            } catch (const CatalogueError& error) {
                if (!m_loadFailed)
                    throw;
                failed = error;
            }
        });
        if (!read || failed)
            stopLoading();
        // Last: the handler may close the catalogue and start another load.
        if (failed)
            m_loadFailed(*failed);
    });
    m_summaryFill.setFailureHandler([this](const CatalogueError& error) {
        if (m_loadFailed)
            m_loadFailed(error);
        else
            guarded([&] { throw error; });
    });
    connect(&m_summaryFill, &TitleSummaryFill::finished, this, &OwnMoviesGrid::loadProgress);
    connect(
        &m_grid, &FilmGrid::inputAccept, this,
        [this](bool& accept) { guarded([&] { NextGrid1InputAccept(accept); }); }, Qt::DirectConnection);
    connect(&m_grid, &FilmGrid::inputAdded, this, [this] { guarded([this] { NextGrid1InputAdded(); }); });
    connect(&m_grid, &FilmGrid::cellChanged, this,
            [this](int column, int row) { guarded([&] { NextGrid1Change(column, row); }); });
    connect(&m_grid, &FilmGrid::mousePressed, this,
            [this](QMouseEvent* event) { guarded([&] { NextGrid1MouseDown(event); }); });
    connect(&m_grid, &FilmGrid::mouseMoved, this,
            [this](QMouseEvent* event) { guarded([&] { NextGrid1MouseMove(event); }); });
    connect(&m_grid, &FilmGrid::cellClicked, this,
            [this](int column, int row) { guarded([&] { NextGrid1CellClick(column, row); }); });
    connect(&m_grid, &FilmGrid::cellSelected, this,
            [this](int column, int row) { guarded([&] { NextGrid1SelectCell(column, row); }); });
    connect(&m_grid, &FilmGrid::keyReleased, this,
            [this](QKeyEvent* event) { guarded([&] { NextGrid1KeyUp(event); }); });
}

void OwnMoviesGrid::PrepereNextGridExecute()
{
    const struct {
        int column;
        CodeTableId table;
    } combos[] = {
        {NxComboBoxDeviceType, CodeTableId::FilmType},
        {NxComboBoxFilmQuality, CodeTableId::Quality},
        {NxComboBoxAccess_Rights, CodeTableId::AccessRight},
        {NxComboBoxMarket, CodeTableId::Marker},
        {NxComboBoxSee, CodeTableId::Seen},
    };
    for (const auto& c : combos) {
        m_grid.setColumnItems(c.column, codeTable(c.table), m_grid.column(c.column).itemImages);
        m_grid.setColumnDefault(c.column, 0);
    }
}

OwnMoviesGrid::~OwnMoviesGrid() = default;

void OwnMoviesGrid::LoadGrid()
{
    stopLoading();
    const int32_t folder = folderFilter();
    m_films.setFriends(readConfirmedFriends());
    m_slices = std::make_unique<FilmListSlices>(0, folder);
    m_grid.clearRows();
    m_unshown.clear();
    // The first screenful, whatever the time it takes.
    readSlice(0);
    m_sinceShown.start();
    if (m_slices)
        m_sliceTimer.start();
    emit loadProgress();
}

void OwnMoviesGrid::readSlice(int budgetMs)
{
    if (!m_slices)
        return;
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    do {
        more = m_slices->read(m_unshown, kSliceRows);
    } while (more && clock.elapsed() < budgetMs);
    if (!more) {
        m_sliceTimer.stop();
        m_slices.reset();
        loadEnded();
    } else if (budgetMs > 0 && m_sinceShown.isValid() && m_sinceShown.elapsed() < kShowEveryMs) {
        return;
    }
    showUnshown();
}

void OwnMoviesGrid::showUnshown()
{
    m_sinceShown.start();
    const QList<FilmListRow> rows = std::exchange(m_unshown, {});
    m_films.append(rows);
    emit loadProgress();
}

void OwnMoviesGrid::finishLoading()
{
    if (!m_slices)
        return;
    m_sliceTimer.stop();
    try {
        while (m_slices->read(m_unshown, kSliceRows)) {
        }
    } catch (...) {
        showUnshown();
        stopLoading();
        throw;
    }
    m_slices.reset();
    showUnshown();
    loadEnded();
}

void OwnMoviesGrid::loadEnded()
{
    m_summaryFill.start();
}

void OwnMoviesGrid::stopLoading()
{
    m_summaryFill.stop();
    if (!m_slices)
        return;
    m_sliceTimer.stop();
    m_slices.reset();
    m_unshown.clear();
    emit loadProgress();
}

void OwnMoviesGrid::RefreshGrid(int32_t friendCode, bool removeMissing, bool clearFirst)
{
    refresh(friendCode, removeMissing, clearFirst);
}

void OwnMoviesGrid::RefreshGridShowingAdded(bool removeMissing)
{
    m_films.holdShown(refresh(0, removeMissing, false));
}

std::vector<int32_t> OwnMoviesGrid::refresh(int32_t friendCode, bool removeMissing, bool clearFirst)
{
    // Merges against every row the load would bring.
    finishLoading();
    const int32_t folder = folderFilter();
    FilmGridUpdate update(m_grid);
    m_films.setFriends(readConfirmedFriends());
    const QList<FilmListRow> films = readFilmList(friendCode, folder);
    std::vector<int32_t> added = m_films.merge(films, removeMissing, clearFirst);
    if (clearFirst) {
        m_summaryFill.start();
        return added;
    }
    m_summaryFill.rowsMoved();
    // The rows new to the grid get their titles' details; the others keep theirs.
    if (!added.empty()) {
        const std::unordered_set<int32_t> newKeys(added.begin(), added.end());
        QList<int32_t> titles;
        for (const FilmListRow& film : films) {
            if (newKeys.count(film.propertiesId))
                titles << film.titleId;
        }
        m_films.refreshDetails(titles);
    }
    return added;
}

void OwnMoviesGrid::ClearEmptyRows()
{
    m_films.deleteUnmarked();
}

void OwnMoviesGrid::Timer1Timer()
{
    Timer1.stop();
    ClearEmptyRows();
}

// The limit is inclusive: 300 characters pass, 301 are refused with a message that gives the limit
// and the start of the title.
bool OwnMoviesGrid::titleFits(const QString& title) const
{
    if (title.size() <= kTitleMaxLength)
        return true;
    ShowMsg(formatText(Txt(TextId::ErrTitleTooLong), {QString::number(kTitleMaxLength), shortened(title)}),
            DialogType::Error, mbOK);
    return false;
}

void OwnMoviesGrid::NextGrid1InputAccept(bool& accept)
{
    const QString title = m_grid.inputValue(NxTextFilmName).toString();
    if (title.isEmpty() || !titleFits(title))
        accept = false;
}

void OwnMoviesGrid::NextGrid1InputAdded()
{
    const int row = m_grid.rowCount() - 1;
    if (row < 0)
        return;
    TFilm film;
    film.name = m_grid.cellText(NxTextFilmName, row);
    film.seen = static_cast<int16_t>(m_grid.cellInt(NxComboBoxSee, row));
    TFilmProperties props;
    props.filmType = static_cast<int16_t>(m_grid.cellInt(NxComboBoxDeviceType, row));
    props.marker = static_cast<int16_t>(m_grid.cellInt(NxComboBoxMarket, row));
    props.accessRights = static_cast<int16_t>(m_grid.cellInt(NxComboBoxAccess_Rights, row));
    props.quality = static_cast<int16_t>(m_grid.cellInt(NxComboBoxFilmQuality, row));
    props.mediaCount = static_cast<int16_t>(m_grid.cellInt(NxNumberFilmsCount, row));
    props.folderId = folderFilter();
    props.dateAdded = platformNow();
    // A film the catalogue refuses is told; the grid then shows what the catalogue holds.
    guarded([&] { InsertFilm(film, props); });
    RefreshGridShowingAdded(false);
    Timer1.start();
    m_dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
}

void OwnMoviesGrid::NextGrid1Change(int column, int row)
{
    // Row numbers out of range and unsaved rows are ignored: with key 0 there is no record to
    // update, and NextGrid1InputAdded saves such a row whole.
    if (row < 0 || row >= m_grid.rowCount() || m_grid.cellInt(NxNumberBaseId, row) == 0)
        return;
    if (column == NxTextFilmName) {
        // A title the catalogue cannot take is not saved: the row shows the title it had.
        const QString title = m_grid.cellText(NxTextFilmName, row);
        // Fetched before titleFits, which may open a message box: that runs an event loop, and the
        // grid's previous value could change meanwhile.
        const QVariant previous = m_grid.previousCellValue();
        if (title.isEmpty() || !titleFits(title)) {
            FilmGridUpdate quiet(m_grid);
            m_grid.setCell(NxTextFilmName, row, previous.toString());
            return;
        }
    }
    if (column == NxComboBoxFriendName) {
        lendOrReturn(row);
    } else if (const QVariant previous = m_grid.previousCellValue(); !saveRow(row)) {
        // The row shows what the catalogue still holds, so that later edits of it can succeed.
        FilmGridUpdate quiet(m_grid);
        m_grid.setCell(column, row, previous);
    }
}

bool OwnMoviesGrid::saveRow(int row)
{
    TFilm film;
    film.name = m_grid.cellText(NxTextFilmName, row);
    film.seen = static_cast<int16_t>(m_grid.cellInt(NxComboBoxSee, row));
    film.rating = static_cast<int16_t>(m_grid.cellInt(NxRateFilm, row));
    TFilmProperties props;
    props.propertiesId = m_grid.cellInt(NxNumberBaseId, row);
    props.filmType = static_cast<int16_t>(m_grid.cellInt(NxComboBoxDeviceType, row));
    props.marker = static_cast<int16_t>(m_grid.cellInt(NxComboBoxMarket, row));
    props.accessRights = static_cast<int16_t>(m_grid.cellInt(NxComboBoxAccess_Rights, row));
    props.quality = static_cast<int16_t>(m_grid.cellInt(NxComboBoxFilmQuality, row));
    props.folderId = 0; // keeps the stored folder
    props.dateAdded = m_grid.cellDate(NxDateAdded, row);
    props.mediaCount = static_cast<int16_t>(m_grid.cellInt(NxNumberFilmsCount, row));
    FilmListBinding::OwnWrite shown(m_films);
    if (!guarded([&] { UpdateFilm(film, props); }))
        return false;
    m_dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
    return true;
}

void OwnMoviesGrid::lendOrReturn(int row)
{
    const QString name = m_grid.cellText(NxComboBoxFriendName, row);
    try {
        FilmListBinding::OwnWrite shown(m_films);
        LendFilm(m_grid.cellInt(NxNumberBaseId, row), name);
    } catch (const CatalogueError& error) {
        logErrorDetail(error);
        ShowError(error.message());
        return;
    }
    // The date cell's change event saves the whole row.
    m_grid.setCell(NxDateFriend, row, name.isEmpty() ? 0.0 : platformNow());
}

// Turns an x in the cell area into the number of whole stars left of the pointer. With the column
// starting at 384, no scrolling and x at 424, the offset is 40 and 40 / 16 gives 2; an offset of
// 165 gives 10.
int OwnMoviesGrid::ratingSteps(int x) const
{
    const int offset = x + m_grid.horizontalScroll() - m_grid.columnLeft(kRatingColumn);
    // Truncated toward zero; capped above, not below.
    return std::min(kMaxRating, offset / kStarWidth);
}

// Setting the cell triggers a save, so an unchanged rating is skipped: a drag inside one star does
// not write the row again on each mouse move.
void OwnMoviesGrid::setRating(int row, int rating)
{
    if (m_grid.cellInt(kRatingColumn, row) != rating)
        m_grid.setCell(kRatingColumn, row, rating);
}

void OwnMoviesGrid::NextGrid1MouseDown(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    const FilmGrid::CellRef cell = m_grid.cellAt(position);
    if (cell.column == kRatingColumn && cell.row >= 0) {
        m_pressedRatingRow = cell.row;
        setRating(cell.row, ratingSteps(position.x()));
    } else {
        // No row has the number -1, so a drag that starts elsewhere cannot change a rating.
        m_pressedRatingRow = -1;
    }
}

void OwnMoviesGrid::NextGrid1MouseMove(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_ratingDrag = true;
    const QPoint position = event->position().toPoint();
    const FilmGrid::CellRef cell = m_grid.cellAt(position);
    if (cell.column == kRatingColumn && cell.row >= 0 && cell.row == m_pressedRatingRow)
        setRating(cell.row, ratingSteps(position.x()));
}

void OwnMoviesGrid::NextGrid1CellClick(int column, int row)
{
    if (row < 0 || row >= m_grid.rowCount())
        return;
    if (column == kRatingColumn) {
        // The signal carries no position, so the cursor is read and mapped to the cell area, whose
        // coordinates ratingSteps expects.
        const QPoint position = m_grid.cellArea()->mapFromGlobal(QCursor::pos());
        int rating = ratingSteps(position.x()) + 1;
        // A click counts the star under the pointer, a drag only the stars passed: at offset 40 a
        // click gives 3 and a drag 2. Hence a drag can bring the rating down to 0, while a click
        // inside the column gives at least 1.
        if (m_ratingDrag)
            rating -= 1;
        setRating(row, std::min(kMaxRating, rating));
    }
    if (column == NxImageDelete)
        DeleteSelectedItems();
    m_ratingDrag = false;
}

void OwnMoviesGrid::NextGrid1SelectCell(int column, int)
{
    if (column == NxIncrement)
        m_grid.beginDrag();
    else
        m_grid.endDrag();
}

void OwnMoviesGrid::NextGrid1KeyUp(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete)
        DeleteSelectedItems();
}

void OwnMoviesGrid::DeleteSelectedItems()
{
    if (!RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFilm)) {
        const MessageAnswer answer =
            ShowMsgWithCheck(Txt(TextId::TxtDeleteItems), QString(), Txt(TextId::TxtDontShowAgain),
                             DialogType::Information, mbYes | mbNo);
        if (answer.result != mrYes)
            return;
        if (answer.checked)
            WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFilm, 1, rtDWord);
    }
    const std::vector<int> selected = m_grid.selectedRows();
    std::vector<char> deleted(static_cast<size_t>(m_grid.rowCount()), 0);
    // The rows of the copies marked deleted go, whether or not all of them could be.
    FilmListBinding::OwnWrite gone(m_films);
    try {
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            MarkFilmDeleted(m_grid.cellInt(NxNumberBaseId, *it));
            deleted[static_cast<size_t>(*it)] = 1;
        }
    } catch (const CatalogueError& error) {
        m_grid.deleteRowsWhere([&](int row) { return deleted[static_cast<size_t>(row)] != 0; });
        logErrorDetail(error);
        ShowError(error.message());
        return;
    }
    m_grid.deleteRowsWhere([&](int row) { return deleted[static_cast<size_t>(row)] != 0; });
}
