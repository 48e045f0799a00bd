#pragma once

#include "core/CatalogueError.h"

#include <QStringList>

// The attached file lacks objects of the schema or its seed rows: it was never finished and
// can hold no film.
class EIncompleteCatalogue : public CatalogueError {
public:
    using CatalogueError::CatalogueError;
};

// Reads the attached catalogue through once: checks that every object of the schema is there
// and reads every row of every table, so that a damaged page fails the opening instead of a
// later read. Raises EIncompleteCatalogue or the engine's CatalogueError.
void ReadCatalogueThrough();

// The names of the schema's objects that the attached catalogue lacks, upper case.
QStringList missingSchemaObjects();

// True when an engine message says another program has the file open.
bool isCatalogueInUseMessage(const QString& message);
