#include "CatalogueFileDialogs.h"

#include "core/ReplaceableTexts.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

QString startFolder(const QString& currentFile, const QString& documents)
{
    if (!currentFile.isEmpty()) {
        const QFileInfo folder(QFileInfo(currentFile).absolutePath());
        if (folder.isDir())
            return folder.absoluteFilePath();
    }
    return documents;
}

QString run(QFileDialog& dialog, const QString& currentFile, const QString& documents)
{
    // A native dialog would take neither the title's language nor Qt's translations.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setDirectory(startFolder(currentFile, documents));
    dialog.setDefaultSuffix(QStringLiteral("cgdb"));
    dialog.setNameFilters({QStringLiteral("*.cgdb (*.cgdb)"), QStringLiteral("All Files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString askToSave(QWidget* parent, TextId caption, const QString& currentFile, const QString& documents)
{
    QFileDialog dialog(parent, Txt(caption));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    return run(dialog, currentFile, documents);
}

} // namespace

QString askCatalogueToOpen(QWidget* parent, const QString& currentFile, const QString& documents)
{
    QFileDialog dialog(parent, Txt(TextId::TxtFileOpenCaption));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    return run(dialog, currentFile, documents);
}

QString askCatalogueToCreate(QWidget* parent, const QString& currentFile, const QString& documents)
{
    return askToSave(parent, TextId::TxtFileNewCaption, currentFile, documents);
}

QString askCatalogueToSaveAs(QWidget* parent, const QString& currentFile, const QString& documents)
{
    return askToSave(parent, TextId::TxtFileSaveAsCaption, currentFile, documents);
}
