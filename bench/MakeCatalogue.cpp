// Makes a catalogue of many own films, for timing the program's start on it:
//   reelbook-make-catalogue FILE COUNT [details]
#include "BenchCatalogue.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool details = args.size() == 4 && args[3] == QLatin1String("details");
    if (args.size() != 3 && !details) {
        std::fprintf(stderr, "usage: reelbook-make-catalogue FILE COUNT [details]\n");
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    BenchCatalogue catalogue(args[1]);
    if (details)
        catalogue.fillWithDetails(args[2].toInt());
    else
        catalogue.fill(args[2].toInt());
    return 0;
}
