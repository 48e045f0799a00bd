#include "ImportWizard.h"

#include "core/CatalogueError.h"
#include "core/CodeTables.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "images/CoverImage.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferRefusal.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QList<TransferFormat> kFormats = {TransferFormat::Imdb, TransferFormat::Letterboxd,
                                        TransferFormat::Tellico, TransferFormat::Csv};

QString formatLabel(TransferFormat format)
{
    switch (format) {
    case TransferFormat::Imdb:
        return QStringLiteral("IMDb");
    case TransferFormat::Letterboxd:
        return QStringLiteral("Letterboxd");
    case TransferFormat::Tellico:
        return QStringLiteral("Tellico");
    case TransferFormat::Csv:
        break;
    }
    return Txt(TextId::TxtImportFormatCsv);
}

QString mappingText(const CsvMapping& mapping)
{
    QStringList names;
    for (TransferField field : mapping)
        names << transferFieldName(field);
    return names.join(u',');
}

std::optional<CsvMapping> mappingOfText(const QString& text, qsizetype columns)
{
    const QStringList names = text.split(u',');
    if (names.size() != columns)
        return std::nullopt;
    CsvMapping mapping;
    for (const QString& name : names) {
        const std::optional<TransferField> field = transferFieldNamed(name);
        if (!field)
            return std::nullopt;
        mapping << *field;
    }
    return mapping;
}

QString lineOf(const QString& source, int line)
{
    const QString name = QFileInfo(source).fileName();
    return line > 0 ? QStringLiteral("%1:%2").arg(name).arg(line) : name;
}

} // namespace

// A page whose completeness, entry and leaving the wizard decides.
class ImportWizard::Page : public QWizardPage {
public:
    Page(ImportWizard& wizard, int id, TextId title)
        : m_wizard(wizard)
        , m_id(id)
    {
        setTitle(Txt(title));
    }

    std::function<bool()> complete;
    void changed() { emit completeChanged(); }

    bool isComplete() const override { return complete ? complete() : true; }
    void initializePage() override { m_wizard.pageEntered(m_id); }
    void cleanupPage() override { m_wizard.pageLeft(m_id); }
    bool validatePage() override
    {
        if (m_id == MappingPage)
            m_wizard.rememberMappings();
        return true;
    }

private:
    ImportWizard& m_wizard;
    int m_id;
};

ImportWizard::ImportWizard(QWidget* parent, ImportWizardHooks hooks)
    : QWizard(parent)
    , m_hooks(std::move(hooks))
{
    setWindowTitle(Txt(TextId::TxtImportCaption));
    setModal(true);
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnLastPage, true);
    resize(760, 520);
    // Named for the window's test geometry: their texts follow Qt's translations.
    button(NextButton)->setObjectName(QStringLiteral("wizardNext"));
    button(BackButton)->setObjectName(QStringLiteral("wizardBack"));
    button(FinishButton)->setObjectName(QStringLiteral("wizardFinish"));
    button(CancelButton)->setObjectName(QStringLiteral("wizardCancel"));
    m_steps.setInterval(0);
    connect(&m_steps, &QTimer::timeout, this, [this] { stepImport(); });

    // The files.
    auto* files = new Page(*this, FilesPage, TextId::TxtImportFilesTitle);
    files->setSubTitle(Txt(TextId::TxtImportFilesHint));
    chooseFiles = new QPushButton(Txt(TextId::TxtImportChooseFiles), files);
    chooseFiles->setObjectName(QStringLiteral("chooseFiles"));
    connect(chooseFiles, &QPushButton::clicked, this, [this] { askFiles(); });
    fileTable = new QTableWidget(0, 3, files);
    fileTable->setObjectName(QStringLiteral("fileTable"));
    fileTable->setHorizontalHeaderLabels({Txt(TextId::TxtImportColumnFile),
                                          Txt(TextId::TxtImportColumnFormat),
                                          Txt(TextId::TxtImportColumnState)});
    fileTable->horizontalHeader()->setStretchLastSection(true);
    fileTable->setWordWrap(true);
    fileTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->addWidget(chooseFiles, 0, Qt::AlignLeft);
    filesLayout->addWidget(fileTable);
    files->complete = [this] { return filesReady(); };

    // A generic CSV's columns.
    auto* mapping = new Page(*this, MappingPage, TextId::TxtImportMappingTitle);
    mapping->setSubTitle(Txt(TextId::TxtImportMappingHint));
    mappingFile = new QComboBox(mapping);
    mappingFile->setObjectName(QStringLiteral("mappingFile"));
    connect(mappingFile, &QComboBox::currentIndexChanged, this, [this] { showMapping(); });
    mappingTable = new QTableWidget(mapping);
    mappingTable->setObjectName(QStringLiteral("mappingTable"));
    mappingTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mappingState = new QLabel(mapping);
    mappingState->setWordWrap(true);
    auto* mappingLayout = new QVBoxLayout(mapping);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(Txt(TextId::TxtImportMappingFile), mapping));
    fileRow->addWidget(mappingFile, 1);
    mappingLayout->addLayout(fileRow);
    mappingLayout->addWidget(mappingTable);
    mappingLayout->addWidget(mappingState);
    mapping->complete = [this] {
        for (const ImportFile& file : m_files)
            if (file.format == TransferFormat::Csv && !file.mapping.contains(TransferField::Title))
                return false;
        return true;
    };

    // The options.
    auto* options = new Page(*this, OptionsPage, TextId::TxtImportOptionsTitle);
    folder = new QLineEdit(options);
    folder->setObjectName(QStringLiteral("folder"));
    folder->setPlaceholderText(Txt(TextId::TxtImportFolderEach));
    medium = new QComboBox(options);
    medium->setObjectName(QStringLiteral("medium"));
    medium->addItem(Txt(TextId::TxtImportMediumAsFile), -1);
    const QStringList& types = codeTable(CodeTableId::FilmType);
    for (qsizetype i = 0; i < types.size(); ++i)
        medium->addItem(types[i], static_cast<int>(i));
    matches = new QComboBox(options);
    matches->setObjectName(QStringLiteral("matches"));
    matches->addItem(Txt(TextId::TxtImportMatchSkip), static_cast<int>(ImportMatches::Skip));
    matches->addItem(Txt(TextId::TxtImportMatchFill), static_cast<int>(ImportMatches::Fill));
    matches->addItem(Txt(TextId::TxtImportMatchCopy), static_cast<int>(ImportMatches::Copy));
    auto* optionsLayout = new QFormLayout(options);
    optionsLayout->addRow(Txt(TextId::TxtImportFolder), folder);
    optionsLayout->addRow(Txt(TextId::TxtImportMedium), medium);
    optionsLayout->addRow(Txt(TextId::TxtImportMatches), matches);

    // The preview.
    auto* preview = new Page(*this, PreviewPage, TextId::TxtImportPreviewTitle);
    previewCounts = new QLabel(preview);
    previewCounts->setObjectName(QStringLiteral("previewCounts"));
    previewCounts->setWordWrap(true);
    previewRows = new QTreeWidget(preview);
    previewRows->setObjectName(QStringLiteral("previewRows"));
    previewRows->setHeaderLabels({Txt(TextId::TxtImportColumnLine), Txt(TextId::TxtImportColumnTitle),
                                  Txt(TextId::TxtImportColumnNote)});
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->addWidget(previewCounts);
    previewLayout->addWidget(previewRows);
    preview->complete = [this] { return m_planError.isEmpty(); };

    // The import.
    auto* run = new Page(*this, RunPage, TextId::TxtImportRunTitle);
    progress = new QProgressBar(run);
    progress->setObjectName(QStringLiteral("progress"));
    runState = new QLabel(run);
    runState->setObjectName(QStringLiteral("runState"));
    runState->setWordWrap(true);
    cancelImport = new QPushButton(Txt(TextId::TxtImportRunCancel), run);
    cancelImport->setObjectName(QStringLiteral("cancelImport"));
    connect(cancelImport, &QPushButton::clicked, this, [this] { cancelRunning(true); });
    auto* runLayout = new QVBoxLayout(run);
    runLayout->addWidget(progress);
    runLayout->addWidget(runState);
    runLayout->addWidget(cancelImport, 0, Qt::AlignLeft);
    runLayout->addStretch();
    run->complete = [this] { return m_done; };

    // The summary.
    auto* summary = new Page(*this, SummaryPage, TextId::TxtImportSummaryTitle);
    summaryText = new QLabel(summary);
    summaryText->setObjectName(QStringLiteral("summaryText"));
    summarySkipped = new QTreeWidget(summary);
    summarySkipped->setObjectName(QStringLiteral("summarySkipped"));
    summarySkipped->setHeaderLabels({Txt(TextId::TxtImportColumnLine), Txt(TextId::TxtImportColumnNote)});
    summarySkipped->setRootIsDecorated(false);
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->addWidget(summaryText);
    summaryLayout->addWidget(summarySkipped);

    m_pages = {files, mapping, options, preview, run, summary};
    for (int id = 0; id < m_pages.size(); ++id)
        setPage(id, m_pages[id]);
    setStartId(FilesPage);
}

ImportWizard::~ImportWizard()
{
    cancelRunning(false);
}

void ImportWizard::askFiles()
{
    QFileDialog dialog(this, Txt(TextId::TxtImportChooseCaption));
    // A native dialog would take neither the title's language nor Qt's translations.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters({QStringLiteral("CSV, TSV, ZIP, Tellico (*.csv *.tsv *.txt *.zip *.tc *.xml)"),
                           QStringLiteral("All Files (*)")});
    if (!m_files.isEmpty())
        dialog.setDirectory(QFileInfo(m_files.constFirst().path).absolutePath());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        setFiles(dialog.selectedFiles());
}

void ImportWizard::setFiles(const QStringList& paths)
{
    m_files.clear();
    for (const QString& path : paths) {
        ImportFile file;
        file.path = path;
        try {
            file.format = detectTransferFileFormat(path);
        } catch (const TransferRefusal& refusal) {
            file.refusal = refusal.message();
        }
        if (file.refusal.isEmpty())
            examine(file);
        m_files << file;
    }
    // One file: its folder is named after it; several: each file's own.
    folder->setText(m_files.size() == 1 ? QFileInfo(m_files.constFirst().path).completeBaseName()
                                        : QString());
    showFiles();
}

void ImportWizard::setFormat(int index, TransferFormat format)
{
    ImportFile& file = m_files[index];
    if (file.format == format)
        return;
    file.format = format;
    file.refusal.clear();
    examine(file);
    showFiles();
}

void ImportWizard::setMapping(int index, const CsvMapping& mapping)
{
    m_files[index].mapping = mapping;
    if (mappingFile->currentIndex() >= 0 && mappingFile->currentData().toInt() == index)
        showMapping();
    m_pages[MappingPage]->changed();
}

// Reads the file in its format: whole for the formats with their own columns, the first rows of
// a generic CSV for its mapping (its rows are read by the mapping before the preview).
void ImportWizard::examine(ImportFile& file)
{
    file.batch = {};
    file.preview = {};
    file.rows = 0;
    if (!file.format) {
        // Said in the CSV reader's words when it refuses the file (binary data, no header...).
        file.refusal = formatlessFileRefusal(file.path).value_or(Txt(TextId::TxtImportUnknownFormat));
        return;
    }
    try {
        if (*file.format == TransferFormat::Csv) {
            file.preview = readCsvTable(readTransferFileBytes(file.path), file.path, kPreviewRows);
            const std::optional<CsvMapping> remembered =
                mappingOfText(Settings::ImportColumns.at(headerHash(file.preview.header)).get(),
                              file.preview.header.size());
            file.mapping = remembered ? *remembered : defaultCsvMapping(file.preview.header);
        } else {
            file.batch = readTransferFile(file.path, *file.format);
            file.rows = static_cast<int>(file.batch.records.size() + file.batch.skipped.size());
        }
    } catch (const TransferRefusal& refusal) {
        file.refusal = refusal.message();
    }
}

bool ImportWizard::hasCsvFile() const
{
    for (const ImportFile& file : m_files)
        if (file.format == TransferFormat::Csv && file.refusal.isEmpty())
            return true;
    return false;
}

bool ImportWizard::filesReady() const
{
    if (m_files.isEmpty())
        return false;
    for (const ImportFile& file : m_files)
        if (!file.refusal.isEmpty())
            return false;
    return true;
}

void ImportWizard::showFiles()
{
    fileTable->setRowCount(static_cast<int>(m_files.size()));
    for (int row = 0; row < m_files.size(); ++row) {
        const ImportFile& file = m_files[row];
        auto* name = new QTableWidgetItem(QFileInfo(file.path).fileName());
        name->setToolTip(file.path);
        fileTable->setItem(row, 0, name);
        auto* format = new QComboBox(fileTable);
        for (TransferFormat each : kFormats)
            format->addItem(formatLabel(each), static_cast<int>(each));
        format->setCurrentIndex(file.format ? static_cast<int>(kFormats.indexOf(*file.format)) : -1);
        connect(format, &QComboBox::activated, this, [this, row, format] {
            setFormat(row, static_cast<TransferFormat>(format->currentData().toInt()));
        });
        fileTable->setCellWidget(row, 1, format);
        const QString state =
            file.refusal.isEmpty()
                ? (file.format == TransferFormat::Csv
                       ? formatTxt(TextId::TxtImportFileReady, QString::number(file.preview.rows.size()))
                       : formatTxt(TextId::TxtImportFileReady, QString::number(file.rows)))
                : file.refusal;
        auto* stateItem = new QTableWidgetItem(state);
        stateItem->setToolTip(state);
        fileTable->setItem(row, 2, stateItem);
    }
    fileTable->resizeColumnToContents(0);
    fileTable->resizeRowsToContents();
    m_pages[FilesPage]->changed();
}

int ImportWizard::nextId() const
{
    switch (currentId()) {
    case FilesPage:
        return hasCsvFile() ? MappingPage : OptionsPage;
    case SummaryPage:
        return -1;
    default:
        return currentId() + 1;
    }
}

void ImportWizard::pageEntered(int id)
{
    switch (id) {
    case MappingPage: {
        const QSignalBlocker block(mappingFile);
        mappingFile->clear();
        for (int i = 0; i < m_files.size(); ++i)
            if (m_files[i].format == TransferFormat::Csv)
                mappingFile->addItem(QFileInfo(m_files[i].path).fileName(), i);
        mappingFile->setCurrentIndex(0);
        m_shownMapping = -1;
        showMapping();
        break;
    }
    case PreviewPage:
        makePlan();
        showPlan();
        break;
    case RunPage:
        startImport();
        break;
    case SummaryPage:
        showSummary();
        break;
    default:
        break;
    }
}

void ImportWizard::pageLeft(int id)
{
    // Back from the running import cancels it.
    if (id == RunPage)
        cancelRunning(false);
}

void ImportWizard::showMapping()
{
    if (mappingFile->currentIndex() < 0)
        return;
    const int index = mappingFile->currentData().toInt();
    const ImportFile& file = m_files[index];
    const QStringList& header = file.preview.header;
    const int columns = static_cast<int>(header.size());
    m_shownMapping = index;
    mappingTable->clear();
    mappingTable->setColumnCount(columns);
    mappingTable->setRowCount(static_cast<int>(file.preview.rows.size()) + 1);
    mappingTable->setHorizontalHeaderLabels(header);
    QStringList lines{QString()};
    for (const CsvRow& row : file.preview.rows)
        lines << QString::number(row.line);
    mappingTable->setVerticalHeaderLabels(lines);
    for (int column = 0; column < columns; ++column) {
        auto* field = new QComboBox(mappingTable);
        field->setObjectName(QStringLiteral("field%1").arg(column));
        for (const TransferFieldInfo& info : transferFields())
            field->addItem(Txt(info.label), static_cast<int>(info.field));
        const TransferField chosen =
            column < file.mapping.size() ? file.mapping[column] : TransferField::None;
        field->setCurrentIndex(field->findData(static_cast<int>(chosen)));
        connect(field, &QComboBox::currentIndexChanged, this, [this] { mappingChanged(); });
        mappingTable->setCellWidget(0, column, field);
    }
    for (int row = 0; row < file.preview.rows.size(); ++row) {
        const QStringList& cells = file.preview.rows[row].cells;
        for (int column = 0; column < columns && column < cells.size(); ++column)
            mappingTable->setItem(row + 1, column, new QTableWidgetItem(cells[column]));
    }
    mappingTable->resizeColumnsToContents();
    mappingState->setText(file.mapping.contains(TransferField::Title) ? QString()
                                                                      : Txt(TextId::TxtImportMappingNoTitle));
}

void ImportWizard::mappingChanged()
{
    if (m_shownMapping < 0)
        return;
    ImportFile& file = m_files[m_shownMapping];
    CsvMapping mapping;
    for (int column = 0; column < mappingTable->columnCount(); ++column) {
        const auto* field = qobject_cast<QComboBox*>(mappingTable->cellWidget(0, column));
        mapping << (field ? static_cast<TransferField>(field->currentData().toInt()) : TransferField::None);
    }
    file.mapping = mapping;
    mappingState->setText(mapping.contains(TransferField::Title) ? QString()
                                                                 : Txt(TextId::TxtImportMappingNoTitle));
    m_pages[MappingPage]->changed();
}

QString ImportWizard::headerHash(const QStringList& header)
{
    QStringList folded;
    for (const QString& cell : header)
        folded << cell.toCaseFolded();
    return QString::fromLatin1(
        QCryptographicHash::hash(folded.join(u'\x1f').toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

void ImportWizard::rememberMappings()
{
    for (const ImportFile& file : m_files) {
        if (file.format != TransferFormat::Csv || !file.refusal.isEmpty())
            continue;
        // Remembering is a convenience: settings that cannot be written stop no import.
        try {
            Settings::ImportColumns.at(headerHash(file.preview.header)).set(mappingText(file.mapping));
        } catch (const SettingsError&) {
        }
    }
}

ImportOptions ImportWizard::options() const
{
    ImportOptions options;
    options.folder = folder->text().split(u'/', Qt::SkipEmptyParts);
    for (QString& part : options.folder)
        part = part.trimmed();
    options.folder.removeAll(QString());
    const int type = medium->currentData().toInt();
    if (type >= 0)
        options.medium = static_cast<int16_t>(type);
    return options;
}

ImportMatches ImportWizard::matchesChosen() const
{
    return static_cast<ImportMatches>(matches->currentData().toInt());
}

bool ImportWizard::makePlan()
{
    m_planError.clear();
    m_plan = {};
    TransferBatch all;
    const bool ownFolders = folder->text().trimmed().isEmpty();
    for (ImportFile& file : m_files) {
        TransferBatch batch;
        try {
            batch = file.format == TransferFormat::Csv
                        ? readTransferFile(file.path, TransferFormat::Csv, file.mapping)
                        : file.batch;
        } catch (const TransferRefusal& refusal) {
            m_planError = refusal.message();
            return false;
        }
        if (ownFolders) {
            const QString named = QFileInfo(file.path).completeBaseName();
            for (TransferRecord& record : batch.records)
                record.folderPath.prepend(named);
        }
        all.records += std::move(batch.records);
        all.skipped += std::move(batch.skipped);
    }
    try {
        m_plan = planImport(std::move(all), matchesChosen());
    } catch (const CatalogueError& error) {
        m_planError = error.message();
        return false;
    }
    return true;
}

void ImportWizard::showPlan()
{
    previewRows->clear();
    m_pages[PreviewPage]->changed();
    if (!m_planError.isEmpty()) {
        previewCounts->setText(m_planError);
        return;
    }
    previewCounts->setText(formatText(Txt(TextId::TxtImportPreviewCounts),
                                      {QString::number(m_plan.added()), QString::number(m_plan.matched()),
                                       QString::number(m_plan.skippedCount())}));
    auto* added = new QTreeWidgetItem(
        previewRows, {formatTxt(TextId::TxtImportPreviewNew, QString::number(m_plan.added()))});
    auto* matched = new QTreeWidgetItem(
        previewRows, {formatTxt(TextId::TxtImportPreviewMatching, QString::number(m_plan.matched()))});
    auto* skipped = new QTreeWidgetItem(
        previewRows, {formatTxt(TextId::TxtImportPreviewSkipped, QString::number(m_plan.skippedCount()))});
    int addedShown = 0;
    int matchedShown = 0;
    for (const PlannedRow& row : m_plan.rows) {
        const TransferRecord& record = m_plan.records[row.record];
        const bool isNew = row.action == PlannedAction::New;
        int& shown = isNew ? addedShown : matchedShown;
        if (shown++ >= kPreviewRows)
            continue;
        new QTreeWidgetItem(
            isNew ? added : matched,
            {lineOf(record.source, record.line), record.title,
             isNew ? (record.year > 0 ? QString::number(record.year) : QString()) : row.matchedName});
    }
    for (int i = 0; i < m_plan.skipped.size() && i < kPreviewRows; ++i) {
        const SkippedRow& row = m_plan.skipped[i];
        new QTreeWidgetItem(skipped, {lineOf(row.source, row.line), QString(), row.reason});
    }
    const auto more = [](QTreeWidgetItem* group, int total) {
        if (total > kPreviewRows)
            new QTreeWidgetItem(
                group, {formatTxt(TextId::TxtImportPreviewMore, QString::number(total - kPreviewRows))});
    };
    more(added, m_plan.added());
    more(matched, m_plan.matched());
    more(skipped, m_plan.skippedCount());
    previewRows->expandAll();
    previewRows->resizeColumnToContents(0);
    previewRows->resizeColumnToContents(1);
}

void ImportWizard::startImport()
{
    m_done = false;
    m_summary = {};
    runState->clear();
    cancelImport->setEnabled(true);
    m_import = std::make_unique<CatalogueImport>(m_plan, options(), &coverAndThumbnailOf);
    progress->setRange(0, std::max(1, m_import->total()));
    progress->setValue(0);
    runState->setText(formatText(Txt(TextId::TxtImportRunProgress),
                                 {QStringLiteral("0"), QString::number(m_import->total())}));
    if (m_hooks.importRunning)
        m_hooks.importRunning(true);
    m_pages[RunPage]->changed();
    m_steps.start();
}

void ImportWizard::stepImport()
{
    if (!m_import) {
        m_steps.stop();
        return;
    }
    try {
        if (!m_import->atEnd()) {
            const int written = m_import->step(kRowsPerStep);
            progress->setValue(written);
            runState->setText(formatText(Txt(TextId::TxtImportRunProgress),
                                         {QString::number(written), QString::number(m_import->total())}));
            return;
        }
        m_summary = m_import->finish();
    } catch (const CatalogueError& error) {
        // The import rolled back before raising.
        m_steps.stop();
        m_import.reset();
        if (m_hooks.importRunning)
            m_hooks.importRunning(false);
        runState->setText(formatTxt(TextId::TxtImportFailed, error.message()));
        cancelImport->setEnabled(false);
        return;
    }
    endImport();
}

void ImportWizard::endImport()
{
    m_steps.stop();
    m_import.reset();
    m_done = true;
    progress->setValue(progress->maximum());
    cancelImport->setEnabled(false);
    if (m_hooks.importRunning)
        m_hooks.importRunning(false);
    if (m_hooks.committed)
        m_hooks.committed();
    m_pages[RunPage]->changed();
    next();
}

void ImportWizard::cancelRunning(bool goBack)
{
    if (!m_import)
        return;
    m_steps.stop();
    m_import->cancel();
    m_import.reset();
    if (m_hooks.importRunning)
        m_hooks.importRunning(false);
    runState->setText(Txt(TextId::TxtImportCancelled));
    previewCounts->setText(previewCounts->text() + u'\n' + Txt(TextId::TxtImportCancelled));
    cancelImport->setEnabled(false);
    if (goBack)
        back();
}

void ImportWizard::reject()
{
    cancelRunning(false);
    QWizard::reject();
}

void ImportWizard::showSummary()
{
    summaryText->setText(formatText(Txt(TextId::TxtImportSummary),
                                    {QString::number(m_summary.added), QString::number(m_summary.matched),
                                     QString::number(m_summary.skipped)}));
    summarySkipped->clear();
    for (const SkippedRow& row : m_plan.skipped)
        new QTreeWidgetItem(summarySkipped, {lineOf(row.source, row.line), row.reason});
    summarySkipped->resizeColumnToContents(0);
}
