// Backs up a catalogue as the program does when it leaves one, for tests that kill the backup
// part-way:
//   reelbook-backup-child CATALOGUE FOLDER TITLES
// The catalogue is only read, as when the program has detached it.
#include "core/CatalogueError.h"
#include "store/CatalogueBackup.h"
#include "store/CatalogueDatabase.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: reelbook-backup-child CATALOGUE FOLDER TITLES\n");
        return 2;
    }
    CatalogueScope scope;
    try {
        backUpCatalogue(args[1], args[2], args[3].toInt());
    } catch (const CatalogueError& error) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error.message()));
        return 1;
    }
    return 0;
}
