#pragma once

#include "store/CatalogueImport.h"
#include "transfer/CsvMapping.h"
#include "transfer/CsvReader.h"
#include "transfer/TransferFormat.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWizard>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTreeWidget;

// One file chosen for the import: its format and, for a generic CSV, its first rows and the
// mapping of its columns; `refusal` says in plain words why it cannot be imported.
struct ImportFile {
    QString path;
    std::optional<TransferFormat> format;
    QString refusal;
    int rows = 0; // the rows read, for a format read whole
    TransferBatch batch;
    CsvTable preview; // a generic CSV's header and first rows
    CsvMapping mapping;
};

// What the program around the wizard does while it imports.
struct ImportWizardHooks {
    // True before the import's first write, false once it is committed or rolled back.
    std::function<void(bool running)> importRunning;
    // After a commit: the catalogue holds new films.
    std::function<void()> committed;
};

// File > Import...: the files and their formats, a generic CSV's columns, the options, a
// preview of what will happen, the import itself in steps with Cancel, and its summary.
// Nothing is written before the import page; the import is one transaction.
class ImportWizard : public QWizard {
    Q_OBJECT

public:
    enum PageId { FilesPage, MappingPage, OptionsPage, PreviewPage, RunPage, SummaryPage };

    // Rows written in one step of the import, between which the window stays responsive.
    static constexpr int kRowsPerStep = 300;
    static constexpr int kPreviewRows = 20;

    explicit ImportWizard(QWidget* parent = nullptr, ImportWizardHooks hooks = {});
    ~ImportWizard() override;

    // The files chosen, as the file dialog gives them: each is looked at and its format found.
    void setFiles(const QStringList& paths);
    const QList<ImportFile>& files() const { return m_files; }
    // The format of a file chosen by the user.
    void setFormat(int file, TransferFormat format);
    void setMapping(int file, const CsvMapping& mapping);
    bool hasCsvFile() const;
    bool filesReady() const;

    ImportOptions options() const;
    ImportMatches matchesChosen() const;
    const ImportPlan& plan() const { return m_plan; }
    const ImportSummary& summary() const { return m_summary; }
    bool importRunning() const { return m_import != nullptr; }

    int nextId() const override;
    void reject() override;

    // The widgets the pages show, for the tests and the acceptance run.
    QTableWidget* fileTable = nullptr;
    QPushButton* chooseFiles = nullptr;
    QComboBox* mappingFile = nullptr;
    QTableWidget* mappingTable = nullptr;
    QLabel* mappingState = nullptr;
    QLineEdit* folder = nullptr;
    QComboBox* medium = nullptr;
    QComboBox* matches = nullptr;
    QLabel* previewCounts = nullptr;
    QTreeWidget* previewRows = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* runState = nullptr;
    QPushButton* cancelImport = nullptr;
    QLabel* summaryText = nullptr;
    QTreeWidget* summarySkipped = nullptr;

    // The settings' name of a header's remembered mapping.
    static QString headerHash(const QStringList& header);

private:
    class Page;
    friend class Page;

    void askFiles();
    void examine(ImportFile& file);
    void showFiles();
    void showMapping();
    void mappingChanged();
    void rememberMappings();
    bool makePlan();
    void showPlan();
    void startImport();
    void stepImport();
    void cancelRunning(bool goBack);
    void endImport();
    void showSummary();
    void pageEntered(int id);
    void pageLeft(int id);

    ImportWizardHooks m_hooks;
    QList<ImportFile> m_files;
    QList<Page*> m_pages;
    ImportPlan m_plan;
    QString m_planError;
    ImportSummary m_summary;
    std::unique_ptr<CatalogueImport> m_import;
    QTimer m_steps;
    int m_shownMapping = -1;
    bool m_done = false;
};
