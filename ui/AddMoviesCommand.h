#pragma once

class OwnMoviesGrid;
class QWidget;
class TAddMovie;
class TMessagesDispatcher;

#include <functional>

// The "Add Movie(s)" command: asks for titles and their shared properties, stores one film
// per non-empty line, remembers the properties in the catalogue and refreshes the grid.
class AddMoviesCommand {
public:
    AddMoviesCommand(OwnMoviesGrid& grid, TMessagesDispatcher& dispatcher);

    void AddOneMovieExecute(QWidget* parent);
    // Shows the dialog; tests answer it instead. Returns the dialog's result.
    std::function<int(TAddMovie&)> showDialog;

private:
    OwnMoviesGrid& m_grid;
    TMessagesDispatcher& m_dispatcher;
};
