#include "RestoreBackupDialog.h"

#include "core/CatalogueError.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "lang/Language.h"
#include "store/CatalogueBackup.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kFileRole = Qt::UserRole;

} // namespace

RestoreBackupDialog::RestoreBackupDialog(const QString& catalogueFile, const QString& backupFolder,
                                         QWidget* parent)
    : QDialog(parent)
    , m_catalogue(catalogueFile)
{
    setObjectName(QStringLiteral("RestoreBackupDialog"));
    setWindowTitle(Txt(TextId::TxtBackupRestoreCaption));
    const QString name = QFileInfo(catalogueFile).fileName();
    const QList<CatalogueBackup> backups = listBackups(catalogueFile, backupFolder);

    prompt = new QLabel(
        formatTxt(backups.isEmpty() ? TextId::TxtBackupNone : TextId::TxtBackupListPrompt, name), this);
    prompt->setObjectName(QStringLiteral("Prompt"));
    prompt->setWordWrap(true);
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("Backups"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels({Txt(TextId::TxtBackupMadeColumn), Txt(TextId::TxtBackupTitlesColumn)});
    const QLocale locale = currentLanguage().locale();
    for (const CatalogueBackup& backup : backups) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, locale.toString(backup.made, QLocale::ShortFormat));
        item->setText(1, backup.titles < 0 ? QString() : locale.toString(backup.titles));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, kFileRole, backup.file);
        item->setToolTip(0, QFileInfo(backup.file).fileName());
    }
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    restore = buttons->addButton(Txt(TextId::TxtBackupRestoreButton), QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("Restore"));
    restore->setEnabled(list->currentItem() != nullptr);
    QPushButton* cancel =
        buttons->addButton(Txt(TextId::TxtBackupCancelButton), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(list, 1);
    layout->addWidget(buttons);
    resize(420, 320);

    connect(list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { restore->setEnabled(current != nullptr); });
    connect(list, &QTreeWidget::itemActivated, this, [this] { restoreChosen(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { restoreChosen(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void RestoreBackupDialog::restoreChosen()
{
    const QTreeWidgetItem* item = list->currentItem();
    if (!item || m_begun)
        return;
    const QString backup = item->data(0, kFileRole).toString();
    const QString target = restoredNameFor(m_catalogue);
    m_begun = true;
    if (m_beforeRestore)
        m_beforeRestore();
    try {
        restoreBackup(backup, target, m_catalogue);
    } catch (const CatalogueError& error) {
        ShowMsg(error.message(), DialogType::Error, mbOK);
        reject();
        return;
    }
    m_restored = target;
    accept();
}
