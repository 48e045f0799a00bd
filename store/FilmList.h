#pragma once

#include "core/PlatformDateTime.h"

#include <QList>
#include <QString>
#include <QTypeInfo>

#include <cstdint>
#include <memory>
#include <vector>

// One present copy joined with its title: what a film grid shows of it.
struct FilmListRow {
    int32_t propertiesId = 0;
    int32_t titleId = 0;
    int32_t owner = 0;
    QString ownerName; // a friend's copy: the friend's nickname, or the code when there is none
    QString name;
    int16_t filmType = 0;
    int16_t quality = 0;
    int16_t mediaCount = 0;
    int16_t rating = 0;
    int16_t accessRights = 0;
    int16_t marker = 0;
    int16_t seen = 0;
    PlatformDateTime dateAdded = 0;
    int32_t borrowerId = 0;
    QString borrowerName;
    PlatformDateTime dateLent = 0; // an empty TAKE_DATE reads as 0
    int32_t folderId = 0;
};

// Its members move by plain copy, so a growing list moves them without constructing.
Q_DECLARE_TYPEINFO(FilmListRow, Q_RELOCATABLE_TYPE);

// The present copies of one owner (0: the user), in the engine's order; a folder id other
// than 0 keeps only the copies filed directly in that folder.
QList<FilmListRow> readFilmList(int32_t owner, int32_t folderId = 0);

// Which way the rows are read: straight from the engine when the driver's statement is what
// that reader expects, else through the SQL driver (Fastest); or only one way, for tests and
// benchmarks (Engine raises CatalogueError when it cannot be used).
enum class FilmListReader { Fastest, Engine, Query };
QList<FilmListRow> readFilmList(int32_t owner, int32_t folderId, FilmListReader reader);

// Of the copies with the keys given, those readFilmList(owner, folderId) gives, the same way.
QList<FilmListRow> readFilmListCopies(int32_t owner, int32_t folderId,
                                      const std::vector<int32_t>& propertiesIds);
// Fetches the list's rows from the engine without making rows of them, and counts them: the
// floor under any reading of the list, for benchmarks. Raises CatalogueError.
qsizetype fetchFilmListOnly(int32_t owner);

// The same list read a slice at a time, for a grid that shows its first rows before the rest
// is read. The select stays open between slices on the catalogue's connection, in a read
// transaction of its own that sees the catalogue as it was when the reader opened, so that
// the main transaction commits freely meanwhile. Opened while the main transaction runs, the
// reader reads every row at once (a commit would end the select). Closing the catalogue
// closes the reader: it then reads nothing more and closed() is true.
class FilmListSlices {
public:
    // Raises CatalogueError.
    explicit FilmListSlices(int32_t owner, int32_t folderId = 0);
    ~FilmListSlices();
    FilmListSlices(const FilmListSlices&) = delete;
    FilmListSlices& operator=(const FilmListSlices&) = delete;

    // Appends up to `maxRows` rows to `rows`; false once every row has been read (or the
    // reader was closed). Raises CatalogueError, after which it reads nothing more.
    bool read(QList<FilmListRow>& rows, qsizetype maxRows);
    bool atEnd() const;
    bool closed() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
