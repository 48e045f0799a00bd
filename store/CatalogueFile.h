#pragma once

#include <QByteArray>
#include <QString>

// Creating, attaching, detaching and copying the catalogue file.

// Makes a new catalogue with its schema and seed rows; shows an error itself and goes no further.
void CreateNewBase(const QString& path);
// Creates the empty database file; raises CatalogueError.
void CreateBaseFile(const QString& path);
// Raises CatalogueError with the engine's message.
void AttachBase(const QString& path);
void ConnectBase();
void DetachBase();
void ExecuteDDL(const QByteArray& statement);
// True when the copy was made and attached; on failure the previous file is attached again.
bool CopyBaseTo(const QString& newPath);
