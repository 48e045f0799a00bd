#include "AddMoviesCommand.h"

#include "OwnMoviesGrid.h"
#include "TAddMovie.h"
#include "core/CatalogueError.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/FilmOperations.h"
#include "store/StoredVariables.h"

#include <QProgressDialog>

#include <memory>

namespace {

const char* const kRemembered[] = {"CurentFilmType", "CurentFilmQuality", "CurentAccessRight", "CurentMarker",
                                   "CurrentFilmSee"};

// Long lists show their progress at once; short ones only when they take a while. Either can
// be stopped from the progress dialog.
constexpr int kProgressFrom = 200;
constexpr int kShortListDelayMs = 1000;
// How many of the failed titles the summary names, and how much of each.
constexpr int kNamedFailures = 10;
constexpr int kNamedLength = 80;

QString shortened(const QString& title)
{
    return title.size() <= kNamedLength ? title : title.left(kNamedLength) + QChar(0x2026);
}

struct Failures {
    int count = 0;
    QStringList named;
    QString firstMessage;

    void add(const QString& title, const QString& message)
    {
        if (count < kNamedFailures)
            named << QLatin1Char('"') + shortened(title) + QLatin1Char('"');
        if (firstMessage.isEmpty())
            firstMessage = message;
        ++count;
    }
};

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
    const int total = int(titles.size());
    const int32_t folder = m_grid.folderFilterValue();
    Failures failures;
    int attempted = 0;
    {
        // The progress is gone before any box: a hidden one would still show itself over the box
        // once its delay ran out, so it does not outlive the loop.
        QProgressDialog progress(parent);
        progress.setWindowModality(Qt::WindowModal);
        progress.setRange(0, total);
        progress.setMinimumDuration(total >= kProgressFrom ? 0 : kShortListDelayMs);
        progress.setAutoClose(false);
        progress.setAutoReset(false);

        for (const QString& title : std::as_const(titles)) {
            progress.setLabelText(formatText(Txt(TextId::TxtAddingFilms),
                                             {QString::number(attempted + 1), QString::number(total)}));
            progress.setValue(attempted); // lets the dialog's Cancel in once it shows
            if (progress.wasCanceled())
                break;
            TFilm film;
            film.name = title;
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
            // A film that cannot be stored is told with the others at the end; the list goes on.
            try {
                InsertFilm(film, props);
            } catch (const CatalogueError& error) {
                failures.add(title, error.message());
            }
            ++attempted;
            m_dispatcher.raise(TMessagesDispatcher::kUploadOwnList);
        }
    }

    if (failures.count > 0) {
        ShowMsg(formatText(
                    Txt(TextId::TxtAddFilmsFailed),
                    {QString::number(failures.count), QString::number(attempted),
                     failures.named.join(QLatin1Char('\r')) +
                         (failures.count > kNamedFailures ? QStringLiteral("\r") + QChar(0x2026) : QString()),
                     failures.firstMessage}),
                DialogType::Error, mbOK);
    }
    m_grid.RefreshGridShowingAdded(true);
}
