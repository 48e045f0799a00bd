#include "OwnMoviesGrid.h"

#include "CatalogueError.h"
#include "CodeTables.h"
#include "FilmGrid.h"
#include "FilmList.h"
#include "FilmOperations.h"
#include "FriendList.h"
#include "MessageDialogs.h"
#include "OwnMoviesColumns.h"
#include "ReplaceableTexts.h"
#include "SettingKeys.h"
#include "TMessagesDispatcher.h"

#include <QCursor>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace OwnColumn;

OwnMoviesGrid::OwnMoviesGrid(FilmGrid& grid, TMessagesDispatcher& dispatcher, QObject* parent)
    : QObject(parent)
    , m_grid(grid)
    , m_dispatcher(dispatcher)
{
    m_grid.setObjectName(QStringLiteral("NextGrid1"));
    addOwnMoviesColumns(m_grid);
    m_grid.setInputRowEnabled(true);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(100);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &OwnMoviesGrid::Timer1Timer);

    connect(&m_grid, &FilmGrid::inputAccept, this, &OwnMoviesGrid::NextGrid1InputAccept,
            Qt::DirectConnection);
    connect(&m_grid, &FilmGrid::inputAdded, this, &OwnMoviesGrid::NextGrid1InputAdded);
    connect(&m_grid, &FilmGrid::cellChanged, this, &OwnMoviesGrid::NextGrid1Change);
    connect(&m_grid, &FilmGrid::mousePressed, this, &OwnMoviesGrid::NextGrid1MouseDown);
    connect(&m_grid, &FilmGrid::mouseMoved, this, &OwnMoviesGrid::NextGrid1MouseMove);
    connect(&m_grid, &FilmGrid::cellClicked, this, &OwnMoviesGrid::NextGrid1CellClick);
    connect(&m_grid, &FilmGrid::cellSelected, this, &OwnMoviesGrid::NextGrid1SelectCell);
    connect(&m_grid, &FilmGrid::keyReleased, this, &OwnMoviesGrid::NextGrid1KeyUp);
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

void OwnMoviesGrid::RefreshGrid(int32_t friendCode, bool removeMissing, bool clearFirst)
{
    const int32_t folder = folderFilter();
    m_grid.beginUpdate();
    try {
        const QList<TFriend> friends = readConfirmedFriends();
        QStringList nickNames;
        QHash<int32_t, QString> nickByCode;
        for (const TFriend& f : friends) {
            nickNames << f.nickName;
            if (!nickByCode.contains(f.code))
                nickByCode.insert(f.code, f.nickName);
        }
        m_grid.setColumnItems(NxComboBoxFriendName, nickNames);

        if (clearFirst)
            m_grid.clearRows();
        QHash<int32_t, int> rowById;
        rowById.reserve(m_grid.rowCount());
        for (int row = m_grid.rowCount() - 1; row >= 0; --row) {
            m_grid.setCell(NxCheckPriznak, row, false);
            rowById.insert(m_grid.cellInt(NxNumberBaseId, row), row); // the first row wins
        }

        const QList<FilmListRow> films = readFilmList(friendCode, folder);
        for (const FilmListRow& film : films) {
            // After clear-first every film is new: each PROPERTIES_ID comes once.
            int row = clearFirst ? -1 : rowById.value(film.propertiesId, -1);
            if (row < 0) {
                row = m_grid.appendRow();
                if (!clearFirst)
                    rowById.insert(film.propertiesId, row);
            }
            m_grid.setCell(NxCheckPriznak, row, true);
            m_grid.setCell(NxNumberBaseId, row, film.propertiesId);
            m_grid.setCell(NxTextFilmName, row, film.name);
            m_grid.setCell(NxComboBoxDeviceType, row, int(film.filmType));
            m_grid.setCell(NxComboBoxFilmQuality, row, int(film.quality));
            m_grid.setCell(NxNumberFilmsCount, row, int(film.mediaCount));
            m_grid.setCell(NxRateFilm, row, int(film.rating));
            m_grid.setCell(NxComboBoxAccess_Rights, row, int(film.accessRights));
            m_grid.setCell(NxComboBoxMarket, row, int(film.marker));
            m_grid.setCell(NxDateAdded, row, film.dateAdded);
            m_grid.setCell(NxComboBoxSee, row, int(film.seen));
            if (film.borrowerId > 0) {
                const auto nick = nickByCode.constFind(film.borrowerId);
                if (nick != nickByCode.constEnd())
                    m_grid.setCell(NxComboBoxFriendName, row, *nick);
            } else if (!film.borrowerName.isEmpty()) {
                m_grid.setCell(NxComboBoxFriendName, row, film.borrowerName);
            }
            if (film.dateLent != 0)
                m_grid.setCell(NxDateFriend, row, film.dateLent);
            m_grid.setCell(NxImageDescription, row, 0);
            m_grid.setCell(NxImageDelete, row, 1);
        }

        if (removeMissing)
            m_grid.deleteRowsWhere([this](int row) { return !m_grid.cellBool(NxCheckPriznak, row); });
        for (int row = 0; row < m_grid.rowCount(); ++row) {
            if (m_grid.cellBool(NxCheckPriznak, row))
                m_grid.setRowVisible(row, true);
        }
    } catch (...) {
        m_grid.endUpdate();
        throw;
    }
    m_grid.endUpdate();
}

void OwnMoviesGrid::ClearEmptyRows()
{
    m_grid.deleteRowsWhere([this](int row) { return !m_grid.cellBool(NxCheckPriznak, row); });
}

void OwnMoviesGrid::Timer1Timer()
{
    Timer1.stop();
    ClearEmptyRows();
}

void OwnMoviesGrid::NextGrid1InputAccept(bool& accept)
{
    if (m_grid.inputValue(NxTextFilmName).toString().isEmpty())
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
    InsertFilm(film, props);
    RefreshGrid(0, false, false);
    Timer1.start();
    m_dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
}

void OwnMoviesGrid::NextGrid1Change(int column, int row)
{
    if (row < 0 || row >= m_grid.rowCount() || m_grid.cellInt(NxNumberBaseId, row) == 0)
        return;
    if (column == NxComboBoxFriendName)
        lendOrReturn(row);
    else
        saveRow(row);
}

void OwnMoviesGrid::saveRow(int row)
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
    UpdateFilm(film, props);
    m_dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
}

void OwnMoviesGrid::lendOrReturn(int row)
{
    const QString name = m_grid.cellText(NxComboBoxFriendName, row);
    try {
        LendFilm(m_grid.cellInt(NxNumberBaseId, row), name);
    } catch (const CatalogueError& error) {
        ShowError(error.message());
        return;
    }
    // The date cell's change event saves the whole row.
    m_grid.setCell(NxDateFriend, row, name.isEmpty() ? 0.0 : platformNow());
}

int OwnMoviesGrid::ratingSteps(int x) const
{
    const int offset = x + m_grid.horizontalScroll() - m_grid.columnLeft(kRatingColumn);
    // Truncated toward zero; capped above, not below.
    return std::min(kMaxRating, offset / kStarWidth);
}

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
        const QPoint position = m_grid.cellArea()->mapFromGlobal(QCursor::pos());
        int rating = ratingSteps(position.x()) + 1;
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
    try {
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
            MarkFilmDeleted(m_grid.cellInt(NxNumberBaseId, *it));
            deleted[static_cast<size_t>(*it)] = 1;
        }
    } catch (const CatalogueError& error) {
        m_grid.deleteRowsWhere([&](int row) { return deleted[static_cast<size_t>(row)] != 0; });
        ShowError(error.message());
        return;
    }
    m_grid.deleteRowsWhere([&](int row) { return deleted[static_cast<size_t>(row)] != 0; });
}
