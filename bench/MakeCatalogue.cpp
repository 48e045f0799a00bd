// Makes a catalogue of many own films, for timing the program's start on it:
//   reelbook-make-catalogue FILE COUNT
#include "BenchCatalogue.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: reelbook-make-catalogue FILE COUNT\n");
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    BenchCatalogue catalogue(args[1]);
    catalogue.fill(args[2].toInt());
    return 0;
}
