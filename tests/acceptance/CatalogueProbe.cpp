// Reads or fills a catalogue file with the store's own code, for the acceptance test and the
// screenshots:
//   reelbook-catalogue-probe list FILE    one line per own film, in the engine's order
//   reelbook-catalogue-probe sample FILE  makes FILE with a few films in folders
// Settings are the program's own (run it with the same HOME); the program must not be running.

#include "CatalogueDatabase.h"
#include "CatalogueError.h"
#include "CatalogueFile.h"
#include "FilmList.h"
#include "FilmOperations.h"
#include "MessageDialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

int list(const QString& file)
{
    AttachBase(file);
    for (const FilmListRow& r : readFilmList(0)) {
        const QString line =
            QStringLiteral("%1\tfolder=%2\ttype=%3\tquality=%4\tcount=%5\trating=%6\tseen=%7\t%8\n")
                .arg(r.propertiesId)
                .arg(r.folderId)
                .arg(r.filmType)
                .arg(r.quality)
                .arg(r.mediaCount)
                .arg(r.rating)
                .arg(r.seen)
                .arg(r.name);
        std::fputs(line.toUtf8().constData(), stdout);
    }
    return 0;
}

int sample(const QString& file)
{
    if (QFileInfo::exists(file)) {
        std::fprintf(stderr, "%s exists already\n", qUtf8Printable(file));
        return 1;
    }
    CreateNewBase(file);
    if (!catalogue().database.connected())
        return 1;
    const int classics = InsertFolder(QStringLiteral("Классика"), 0, 4);
    const int russian = InsertFolder(QStringLiteral("Русское кино"), classics, 5);
    const int series = InsertFolder(QStringLiteral("Series"), 0, 1);
    const struct {
        const char* name;
        int folder;
        int16_t type, quality, count, rating, seen;
    } films[] = {
        {"Сталкер", russian, 0, 1, 1, 10, 0},
        {"Solaris", russian, 0, 0, 2, 9, 0},
        {"Andrei Rublev", russian, 3, 2, 2, 8, 1},
        {"Casablanca", classics, 1, 3, 1, 9, 0},
        {"Metropolis", classics, 2, 4, 1, 7, 0},
        {"Seven Samurai", classics, 0, 1, 3, 10, 0},
        {"Twin Peaks, season 1", series, 0, 0, 4, 8, 0},
        {"The Prisoner", series, 1, 2, 6, 6, 1},
        {"Amélie", 0, 0, 0, 1, 7, 0},
        {"Spirited Away 千と千尋の神隠し", 0, 3, 1, 1, 9, 0},
        {"Brazil", 0, 2, 3, 1, 6, 1},
        {"Ёжик в тумане", 0, 0, 0, 1, 10, 0},
    };
    PlatformDateTime added = toPlatformDateTime(QDateTime(QDate(2024, 3, 1), QTime(19, 30)));
    for (const auto& f : films) {
        TFilm film;
        film.name = QString::fromUtf8(f.name);
        film.rating = f.rating;
        film.seen = f.seen;
        TFilmProperties props;
        props.filmType = f.type;
        props.quality = f.quality;
        props.mediaCount = f.count;
        props.folderId = f.folder;
        props.dateAdded = added;
        added += 3.25;
        InsertFilm(film, props);
    }
    LendFilm(3, QStringLiteral("Oleg"));
    return 0;
}

// Errors the store would show in a box go to standard error instead.
class ErrorPrinter : public MessagePresenter {
public:
    MessageAnswer present(const MessageRequest& request) override
    {
        std::fprintf(stderr, "%s\n", qUtf8Printable(request.text));
        return {mrOk, false};
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tallowmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Reelbook"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 || (args[1] != u"list" && args[1] != u"sample")) {
        std::fprintf(stderr, "usage: reelbook-catalogue-probe list|sample FILE\n");
        return 2;
    }
    ErrorPrinter printer;
    setMessagePresenter(&printer);
    try {
        CatalogueScope scope;
        return args[1] == u"list" ? list(args[2]) : sample(args[2]);
    } catch (const CatalogueError& error) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error.message()));
        return 1;
    }
}
