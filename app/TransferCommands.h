#pragma once

#include <QString>

class ExchangeTimers;
class OwnMoviesGrid;
class QWidget;

// File > Import...: the wizard, modal, with the exchange timers still while it writes and the
// own movies read again after it committed.
void runImportCommand(QWidget* parent, ExchangeTimers& timers, OwnMoviesGrid& ownMovies);
// File > Export...: all films or the rows the own movies grid shows.
void runExportCommand(QWidget* parent, OwnMoviesGrid& ownMovies, const QString& documents);
