#include "ExportDialog.h"

#include "core/CatalogueError.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueExport.h"
#include "transfer/Exporters.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

// Records read and written in one go, so that a large catalogue is never held whole.
constexpr int kRecordsPerSlice = 2000;

} // namespace

ExportDialog::ExportDialog(std::function<QList<int32_t>()> shownCopies, const QString& startFolder,
                           QWidget* parent)
    : QDialog(parent)
    , m_shownCopies(std::move(shownCopies))
    , m_startFolder(startFolder)
{
    setWindowTitle(Txt(TextId::TxtExportCaption));
    setModal(true);
    formatChoice = new QComboBox(this);
    formatChoice->setObjectName(QStringLiteral("formatChoice"));
    formatChoice->addItem(QStringLiteral("IMDb"), static_cast<int>(TransferFormat::Imdb));
    formatChoice->addItem(QStringLiteral("Letterboxd"), static_cast<int>(TransferFormat::Letterboxd));
    formatChoice->addItem(Txt(TextId::TxtExportFormatCsv), static_cast<int>(TransferFormat::Csv));
    allFilms = new QRadioButton(Txt(TextId::TxtExportAll), this);
    allFilms->setObjectName(QStringLiteral("allFilms"));
    shownFilms = new QRadioButton(Txt(TextId::TxtExportShown), this);
    shownFilms->setObjectName(QStringLiteral("shownFilms"));
    allFilms->setChecked(true);
    fileName = new QLineEdit(this);
    fileName->setObjectName(QStringLiteral("fileName"));
    browse = new QPushButton(Txt(TextId::TxtExportBrowse), this);
    browse->setObjectName(QStringLiteral("browse"));
    connect(browse, &QPushButton::clicked, this, [this] { askFile(); });
    failure = new QLabel(this);
    failure->setObjectName(QStringLiteral("failure"));
    failure->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("exportOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ExportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ExportDialog::reject);

    auto* file = new QHBoxLayout;
    file->addWidget(fileName, 1);
    file->addWidget(browse);
    auto* rows = new QVBoxLayout;
    rows->addWidget(allFilms);
    rows->addWidget(shownFilms);
    auto* form = new QFormLayout;
    form->addRow(Txt(TextId::TxtExportFormat), formatChoice);
    form->addRow(QString(), rows);
    form->addRow(Txt(TextId::TxtExportFile), file);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(failure);
    layout->addWidget(buttons);
    resize(520, sizeHint().height());
}

TransferFormat ExportDialog::format() const
{
    return static_cast<TransferFormat>(formatChoice->currentData().toInt());
}

void ExportDialog::askFile()
{
    QFileDialog dialog(this, Txt(TextId::TxtExportSaveCaption));
    // A native dialog would take neither the title's language nor Qt's translations.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilters({QStringLiteral("CSV (*.csv)"), QStringLiteral("All Files (*)")});
    const QString current = fileName->text().trimmed();
    dialog.setDirectory(current.isEmpty() ? m_startFolder : QFileInfo(current).absolutePath());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        fileName->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

bool ExportDialog::exportTo(const QString& path)
{
    failure->clear();
    if (path.trimmed().isEmpty()) {
        failure->setText(Txt(TextId::ErrExportNoFile));
        return false;
    }
    try {
        CatalogueExport records = shownFilms->isChecked() && m_shownCopies
                                      ? CatalogueExport(m_shownCopies(), false)
                                      : CatalogueExport(false);
        // Under a temporary name until complete: a failed export leaves no partial file.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw CatalogueError(out.errorString());
        RecordExporter exporter(format(), out);
        bool written = true;
        while (written && !records.atEnd()) {
            const QList<TransferRecord> slice = records.next(kRecordsPerSlice);
            for (qsizetype i = 0; written && i < slice.size(); ++i)
                written = exporter.write(slice[i]);
        }
        if (!written || !exporter.finish() || !out.commit())
            throw CatalogueError(out.errorString());
    } catch (const CatalogueError& error) {
        failure->setText(formatText(Txt(TextId::ErrExportWrite), {path, error.message()}));
        return false;
    }
    return true;
}

void ExportDialog::accept()
{
    if (exportTo(fileName->text().trimmed()))
        QDialog::accept();
}
