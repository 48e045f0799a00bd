#pragma once

#include "core/CatalogueError.h"

#include <QStringList>

// The attached file lacks objects of the schema or its seed rows: it was never finished and
// can hold no film.
class EIncompleteCatalogue : public CatalogueError {
public:
    using CatalogueError::CatalogueError;
};

// The opening's checks of the attached catalogue, each cheap whatever the films: every object
// of the schema is there, the page inventory and every row of the small tables read, the
// owner's row seeded. The large tables are read after the window shows (ReadThroughSlices).
// Raises EIncompleteCatalogue or the engine's CatalogueError.
void CheckCatalogueAtOpening();

// Reads the attached catalogue through at once: the opening's checks, then every row of the
// large tables as well, so that a damaged page fails here instead of a later read or write.
// Raises EIncompleteCatalogue or the engine's CatalogueError.
void ReadCatalogueThrough();

// Has the engine read every page-inventory page of the attached file: the engine reads them
// only to find room for new pages, so a damaged one shows at the first write that needs room,
// long after the opening. Raises the engine's CatalogueError.
void ReadPageInventory();

// The names of the schema's objects that the attached catalogue lacks, upper case.
QStringList missingSchemaObjects();

// True when an engine message says another program has the file open.
bool isCatalogueInUseMessage(const QString& message);
