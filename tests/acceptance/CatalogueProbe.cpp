// Reads or fills a catalogue file with the store's own code, for the acceptance test and the
// screenshots:
//   reelbook-catalogue-probe list FILE                  one line per own film, in the engine's order
//   reelbook-catalogue-probe sample FILE                makes FILE with a few films in folders
//   reelbook-catalogue-probe var FILE NAME              the stored variable's value
//   reelbook-catalogue-probe folders FILE               one line per folder: id, parent, name
//   reelbook-catalogue-probe friends FILE               one line per listed friend
//   reelbook-catalogue-probe friend-films FILE          one line per confirmed friend's film
//   reelbook-catalogue-probe copies FILE CODE           one line per present copy of owner CODE
//   reelbook-catalogue-probe details FILE               one line per own film: year, directors, genres
//   reelbook-catalogue-probe account FILE CODE PASSWORD makes FILE if needed, with an account
//   reelbook-catalogue-probe setting NAME VALUE         writes a text into the settings
// Settings are the program's own (run it with the same HOME); the program must not be running.

#include "core/CatalogueError.h"
#include "core/SettingsStore.h"
#include "store/CatalogueDatabase.h"
#include "store/CatalogueFile.h"
#include "store/FilmList.h"
#include "store/FilmOperations.h"
#include "store/FolderOperations.h"
#include "store/FriendsTabOperations.h"
#include "store/StoredVariables.h"
#include "store/TitleDetails.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// The name is the last field, after seven numeric ones, so a tab inside a film's name can't shift
// the fields before it. Rows keep the order in which readFilmList returns them; nothing here
// sorts.
int list(const QString& file)
{
    AttachBase(file);
    for (const FilmListRow& r : readFilmList(0)) {
        // Each arg() call replaces the lowest numbered marker still left. The name goes in last,
        // so a title holding text such as "%2" is printed as it is and not taken for a marker.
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
        // The output is UTF-8 whatever the locale. The temporary byte array lives until the end of
        // this statement, which is long enough for fputs.
        std::fputs(line.toUtf8().constData(), stdout);
    }
    return 0;
}

// Adds the newline itself, so callers pass the line without one. fputs takes no format, so percent
// signs in titles or variable values come out unchanged.
void print(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

// Prints the bare value with no name before it, so an empty value shows as an empty line.
int var(const QString& file, const QString& name)
{
    AttachBase(file);
    print(GetVar(name));
    return 0;
}

void printFolders(int32_t parent)
{
    for (const TFolder& f : ReadFolderLevel(parent)) {
        print(QStringLiteral("%1\tparent=%2\t%3").arg(f.folderId).arg(f.parent).arg(f.name));
        printFolders(f.folderId);
    }
}

int folders(const QString& file)
{
    AttachBase(file);
    printFolders(0);
    return 0;
}

// The state is printed as its stored number, and the nickname comes last because it is free text.
int friends(const QString& file)
{
    AttachBase(file);
    for (const ListedFriend& f : readListedFriends())
        print(QStringLiteral("%1\tstate=%2\t%3").arg(f.code).arg(f.state).arg(f.nickname));
    return 0;
}

// Differs from the own list in naming the owner, the friend's code, in place of the folder, and in
// leaving out type, rating and seen.
int friendFilms(const QString& file)
{
    AttachBase(file);
    for (const FilmListRow& r : readFriendsFilmList({}))
        print(QStringLiteral("%1\towner=%2\tquality=%3\tcount=%4\t%5")
                  .arg(r.propertiesId)
                  .arg(r.owner)
                  .arg(r.quality)
                  .arg(r.mediaCount)
                  .arg(r.name));
    return 0;
}

int copies(const QString& file, const QString& owner)
{
    AttachBase(file);
    for (const FilmListRow& r : readFilmList(owner.toInt()))
        print(QStringLiteral("%1\towner=%2\t%3").arg(r.propertiesId).arg(r.owner).arg(r.name));
    return 0;
}

int details(const QString& file)
{
    AttachBase(file);
    for (const FilmListRow& r : readFilmList(0)) {
        const TitleDetails d = readTitleDetails(r.titleId);
        print(QStringLiteral("%1\tyear=%2\tdirectors=%3\tgenres=%4")
                  .arg(r.name)
                  .arg(d.year)
                  .arg(d.namesOf(NameRole::Director).join(QStringLiteral(", ")),
                       d.namesOf(NameRole::Genre).join(QStringLiteral(", "))));
    }
    return 0;
}

// Works on an existing file as well as a new one, unlike sample, so an account can be put into a
// catalogue that sample has already filled.
int account(const QString& file, const QString& code, const QString& password)
{
    if (QFileInfo::exists(file))
        AttachBase(file);
    else
        CreateNewBase(file);
    // Attaching and creating report no result here, so the connection is the test of success. It
    // comes before the SetVar calls, which need an open catalogue.
    if (!catalogue().database.connected())
        return 1;
    SetVar(QStringLiteral("login"), code);
    SetVar(QStringLiteral("password"), password);
    // The friends tab looks at this variable: with "1" it shows the friend list, without it the
    // account panel.
    SetVar(QStringLiteral("UseInternet"), QStringLiteral("1"));
    return 0;
}

// Refuses a file that exists, so a second run neither overwrites a catalogue nor adds the same
// films again. The exit code is then 1, as for a file that could not be created.
int sample(const QString& file)
{
    if (QFileInfo::exists(file)) {
        std::fprintf(stderr, "%s exists already\n", qUtf8Printable(file));
        return 1;
    }
    CreateNewBase(file);
    if (!catalogue().database.connected())
        return 1;
    // Each returned identifier is used further down, so the order matters: classics must exist
    // before russian can name it as its parent, and all three before the films are filed. Parent 0
    // puts a folder at the top level.
    const int classics = InsertFolder(QStringLiteral("Классика"), 0, 4);
    const int russian = InsertFolder(QStringLiteral("Русское кино"), classics, 5);
    const int series = InsertFolder(QStringLiteral("Series"), 0, 1);
    // The rows spread the values a list has to show: types 0 to 3, qualities 0 to 4, one to six
    // media, seen and unseen, and names in several scripts. Folder 0 leaves a film outside the
    // three folders.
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
    // A fixed start keeps the dates the same on every run, which lists and screenshots can be
    // compared against.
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
        // Every film gets its own date, rising in table order: the twelfth lies 11 steps, or
        // 35.75, after the first.
        added += 3.25;
        InsertFilm(film, props);
    }
    // Comes after the loop because the lent item must already exist. The 3 is a literal and not a
    // result of InsertFilm, so reordering the table can change which item is lent.
    LendFilm(3, QStringLiteral("Oleg"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tallowmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Reelbook"));
    const QStringList args = QCoreApplication::arguments();
    const QString command = args.value(1);
    const struct {
        const char* name;
        qsizetype arguments;
    } commands[] = {{"list", 1},         {"sample", 1},  {"var", 2},     {"friends", 1}, {"setting", 2},
                    {"friend-films", 1}, {"account", 3}, {"folders", 1}, {"copies", 2},  {"details", 1}};
    const bool known = std::any_of(std::begin(commands), std::end(commands), [&](const auto& c) {
        return command == QLatin1String(c.name) && args.size() == c.arguments + 2;
    });
    if (!known) {
        std::fprintf(stderr, "usage: reelbook-catalogue-probe list|sample|folders|friends|friend-films FILE\n"
                             "       reelbook-catalogue-probe details FILE\n"
                             "       reelbook-catalogue-probe var FILE NAME\n"
                             "       reelbook-catalogue-probe copies FILE CODE\n"
                             "       reelbook-catalogue-probe account FILE CODE PASSWORD\n"
                             "       reelbook-catalogue-probe setting NAME VALUE\n");
        return 2;
    }
    try {
        if (command == u"setting") {
            WriteRegValue(HKEY_CURRENT_USER, kProgramKey, args[2], args[3], rtString);
            return 0;
        }
        CatalogueScope scope;
        if (command == u"list")
            return list(args[2]);
        if (command == u"sample")
            return sample(args[2]);
        if (command == u"var")
            return var(args[2], args[3]);
        if (command == u"folders")
            return folders(args[2]);
        if (command == u"friends")
            return friends(args[2]);
        if (command == u"friend-films")
            return friendFilms(args[2]);
        if (command == u"details")
            return details(args[2]);
        if (command == u"copies")
            return copies(args[2], args[3]);
        return account(args[2], args[3], args[4]);
    } catch (const CatalogueError& error) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error.message()));
        return 1;
    }
}
