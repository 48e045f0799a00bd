// Copies a catalogue as File Save As does, for tests that kill the copy part-way:
//   reelbook-save-as-child SOURCE TARGET
#include "store/CatalogueDatabase.h"
#include "store/CatalogueFile.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: reelbook-save-as-child SOURCE TARGET\n");
        return 2;
    }
    CatalogueScope scope;
    AttachBase(args[1]);
    try {
        CopyBaseTo(args[2]);
    } catch (const ECopyFailed& error) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error.message()));
        return 1;
    }
    return 0;
}
