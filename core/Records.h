#pragma once

#include "PlatformDateTime.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// A film title: a row of ALL_FILMS.
struct TFilm {
    int32_t id = 0;
    QString name;
    int16_t status = 0;
    int32_t archiveId = 0;
    int32_t numberInArchive = 0; // 0: not linked to an archive
    int16_t seen = 0;
    int16_t rating = 0;
    QString review;

    friend bool operator==(const TFilm&, const TFilm&) = default;
};

// One copy of a title: a row of FILM_PROPERTIES.
struct TFilmProperties {
    int32_t propertiesId = 0;
    int32_t titleId = 0;
    int32_t owner = 0;  // 0: the user's own copy
    int16_t status = 0; // 0 present, 1 deleted
    int16_t filmType = 0;
    int16_t marker = 0;
    int16_t accessRights = 0;
    int16_t quality = 0;
    int32_t folderId = 0; // 0: no folder
    int32_t borrowerId = 0;
    PlatformDateTime dateAdded = 0;
    PlatformDateTime dateLent = 0;
    QString borrowerName;
    int16_t mediaCount = 0;

    friend bool operator==(const TFilmProperties&, const TFilmProperties&) = default;
};

struct TFolder {
    int32_t folderId = 0;
    QString name;
    int32_t parent = 0;
    int16_t imageId = 0;
};

struct TFriend {
    int32_t code = 0;
    QString nickName;
};

struct TLangFile {
    QString fileName;
    QString path;
    QString languageName;
    int32_t languageId = 0;
};
