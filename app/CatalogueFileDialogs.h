#pragma once

#include <QString>

class QWidget;

// The file dialogs of the File commands; an empty result means the user cancelled.
QString askCatalogueToOpen(QWidget* parent);
// The save dialogs ask nothing when the chosen file exists.
QString askCatalogueToSave(QWidget* parent, const QString& caption);
