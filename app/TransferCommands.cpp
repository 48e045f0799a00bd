#include "TransferCommands.h"

#include "ExchangeTimers.h"
#include "ui/ExportDialog.h"
#include "ui/FilmGrid.h"
#include "ui/ImportWizard.h"
#include "ui/OwnMoviesGrid.h"

void runImportCommand(QWidget* parent, ExchangeTimers& timers, OwnMoviesGrid& ownMovies)
{
    // The grid holds every film before the import writes under its load.
    ownMovies.finishLoading();
    const bool wasPaused = timers.paused();
    ImportWizardHooks hooks;
    hooks.importRunning = [&timers, wasPaused](bool running) {
        if (running)
            timers.pause();
        else if (!wasPaused)
            timers.resume();
    };
    hooks.committed = [&ownMovies] { ownMovies.LoadGrid(); };
    ImportWizard wizard(parent, hooks);
    wizard.exec();
}

void runExportCommand(QWidget* parent, OwnMoviesGrid& ownMovies, const QString& documents)
{
    ownMovies.finishLoading();
    const auto shown = [&ownMovies] {
        QList<int32_t> copies;
        FilmGrid& grid = ownMovies.grid();
        for (int row = 0; row < grid.rowCount(); ++row)
            if (grid.rowVisible(row) && ownMovies.films().key(row) > 0)
                copies << ownMovies.films().key(row);
        return copies;
    };
    ExportDialog dialog(shown, documents, parent);
    dialog.exec();
}
