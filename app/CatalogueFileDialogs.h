#pragma once

#include <QString>

class QWidget;

// The file dialogs of the File commands, titled from the language in use and starting in the
// folder of `currentFile` (the documents folder when there is none); an empty result means the
// user cancelled. They are Qt's own dialogs, so that Qt's translations name their parts.
QString askCatalogueToOpen(QWidget* parent, const QString& currentFile, const QString& documents);
// The save dialogs ask nothing when the chosen file exists.
QString askCatalogueToCreate(QWidget* parent, const QString& currentFile, const QString& documents);
QString askCatalogueToSaveAs(QWidget* parent, const QString& currentFile, const QString& documents);
