/*
 * Both dialogs differ only in their modes and share one runner, which returns the first selected
 * path.
 */
#include "CatalogueFileDialogs.h"

#include <QFileDialog>

namespace {

QString run(QFileDialog& dialog)
{
    // A name typed without an extension gets this one, so "films" comes back as "films.cgdb".
    dialog.setDefaultSuffix(QStringLiteral("cgdb"));
    dialog.setNameFilters({QStringLiteral("*.cgdb (*.cgdb)"), QStringLiteral("All Files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString askCatalogueToOpen(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    return run(dialog);
}

QString askCatalogueToSave(QWidget* parent, const QString& caption)
{
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own overwrite question is turned off, so an existing file's path comes back like a new
    // one.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    return run(dialog);
}
