// Makes the catalogue that the tests of one run copy where they need a new one: the same as
// the program makes, seed and schema steps included.

#include "RecordingPresenter.h"
#include "TestEnvironment.h"
#include "store/CatalogueDatabase.h"
#include "store/CatalogueFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    prepareTestEnvironment();
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const QString target = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    // Made beside the target and moved over it at once: a test of a run before never sees
    // half a file.
    const QString made = target + QStringLiteral(".%1.new").arg(::getpid());
    QFile::remove(made);
    RecordingPresenter presenter;
    {
        CatalogueScope scope;
        CreateNewBase(made);
        DetachBase();
    }
    if (!presenter.shown().isEmpty() || !QFileInfo::exists(made)) {
        for (const MessageRequest& shown : presenter.shown())
            std::fprintf(stderr, "%s\n", shown.text.toLocal8Bit().constData());
        QFile::remove(made);
        return 1;
    }
    if (::rename(QFile::encodeName(made).constData(), QFile::encodeName(target).constData()) != 0) {
        std::perror("rename");
        QFile::remove(made);
        return 1;
    }
    return 0;
}
