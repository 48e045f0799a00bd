#include "AddMoviesCommand.h"

#include "FilmOperations.h"
#include "OwnMoviesGrid.h"
#include "StoredVariables.h"
#include "TAddMovie.h"
#include "TMessagesDispatcher.h"

#include <QProgressDialog>

#include <memory>

namespace {

const char* const kRemembered[] = {"CurentFilmType", "CurentFilmQuality", "CurentAccessRight", "CurentMarker",
                                   "CurrentFilmSee"};

// Short lists go in at once; long ones show their progress and can be stopped.
constexpr int kProgressFrom = 200;

} // namespace

AddMoviesCommand::AddMoviesCommand(OwnMoviesGrid& grid, TMessagesDispatcher& dispatcher)
    : showDialog([](TAddMovie& dialog) { return dialog.exec(); })
    , m_grid(grid)
    , m_dispatcher(dispatcher)
{
}

void AddMoviesCommand::AddOneMovieExecute(QWidget* parent)
{
    // Read before the dialog exists: a stored value that is no number stops the command here.
    int values[5];
    for (int i = 0; i < 5; ++i)
        values[i] = GetVarInt(QLatin1String(kRemembered[i]));

    TAddMovie dialog(parent);
    dialog.filmType = values[0];
    dialog.quality = values[1];
    dialog.accessRight = values[2];
    dialog.marker = values[3];
    dialog.seen = values[4];
    dialog.count = 1;
    dialog.rating = 0;
    dialog.dateAdded = platformNow();
    if (showDialog(dialog) != QDialog::Accepted)
        return;

    const int chosen[5] = {dialog.filmType, dialog.quality, dialog.accessRight, dialog.marker, dialog.seen};
    for (int i = 0; i < 5; ++i)
        SetVar(QLatin1String(kRemembered[i]), QString::number(chosen[i]));

    QStringList titles;
    for (const QString& line : std::as_const(dialog.titles)) {
        if (!line.isEmpty())
            titles << line;
    }
    std::unique_ptr<QProgressDialog> progress;
    if (titles.size() >= kProgressFrom) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Добавление фильмов…"),
                                                     QStringLiteral("Отмена"), 0, int(titles.size()), parent);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
    }
    const int32_t folder = m_grid.folderFilterValue();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        if (progress) {
            progress->setLabelText(
                QStringLiteral("Добавление фильмов: %1 из %2").arg(i + 1).arg(titles.size()));
            progress->setValue(int(i));
            if (progress->wasCanceled())
                break;
        }
        TFilm film;
        film.name = titles[i];
        film.seen = static_cast<int16_t>(dialog.seen);
        film.rating = static_cast<int16_t>(dialog.rating);
        TFilmProperties props;
        props.filmType = static_cast<int16_t>(dialog.filmType);
        props.marker = static_cast<int16_t>(dialog.marker);
        props.accessRights = static_cast<int16_t>(dialog.accessRight);
        props.quality = static_cast<int16_t>(dialog.quality);
        props.mediaCount = static_cast<int16_t>(dialog.count);
        props.folderId = folder;
        props.dateAdded = dialog.dateAdded;
        InsertFilm(film, props);
        m_dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
    }
    if (progress)
        progress->setValue(int(titles.size()));
    m_grid.RefreshGrid(0, true, false);
}
