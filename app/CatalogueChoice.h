#pragma once

#include <QString>

struct CatalogueChoice {
    QString path;
    bool create = false; // the file is to be made with CreateNewBase first
};

inline const QString kDefaultCatalogueName = QStringLiteral("Dored.cgdb");

// Which catalogue file start-up opens. `lastFile` is the stored LastFile setting as text
// ("0" when nothing is stored); `documentsFolder` ends with a slash.
CatalogueChoice chooseCatalogueFile(const QString& lastFile, const QString& documentsFolder);
