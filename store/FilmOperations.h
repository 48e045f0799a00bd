#pragma once

#include "core/Records.h"

#include <QString>

#include <cstdint>

// The operations through which films and folders change. InsertFilm and UpdateFilm roll back
// and raise CatalogueError with the text to show (their step code, then the catalogue's
// message); the others commit and let the error go on to the caller.
void InsertFilm(TFilm film, TFilmProperties props);
void UpdateFilm(TFilm film, TFilmProperties props);
// An empty name takes the copy back.
void LendFilm(int32_t propertiesId, const QString& borrowerName);
void MarkFilmDeleted(int32_t propertiesId);
int32_t InsertFolder(const QString& name, int32_t parent, int16_t imageId);
