#pragma once

#include "exchange/TMessagesDispatcher.h"
#include "tests/support/CatalogueFixture.h"

#include <QFile>

// A main window's surroundings: the fixture's temporary folder as the home folder, so that
// the window makes its catalogue in the folder's Documents.
class MainWindowFixture : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        m_home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        defaultFile = m_dir.filePath(QStringLiteral("Documents/Dored.cgdb"));
    }
    void TearDown() override
    {
        qputenv("HOME", m_home);
        CatalogueFixture::TearDown();
    }

    TMessagesDispatcher dispatcher;
    QByteArray m_home;
    QString defaultFile;
};
