#pragma once

#include "core/TransferRecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Importing films read from other programs' files into the attached catalogue: a plan first
// (which records make new titles, which match titles the catalogue has, which are refused),
// then its writing in one transaction, whole or not at all.

// What a record that matches a title does to it.
enum class ImportMatches {
    Skip, // leaves the title alone
    Fill, // fills the title's empty fields, never overwriting one
    Copy, // adds another copy of the title
};

struct ImportOptions {
    // The folder the new copies go to, from the top folder down, made where missing; a
    // record's own folder is made below it. Empty: the top level.
    QStringList folder;
    // The medium (an index of the film-type table) of a new copy whose record has none; such a
    // copy counts one disc unless its record says.
    std::optional<int16_t> medium;
};

// Makes the stored cover (a scaled JPEG) and its thumbnail of an image file's bytes; false
// when the bytes are no image it can read. The store leaves images to its callers.
using CoverMaker = std::function<bool(const QByteArray& image, QByteArray* cover, QByteArray* thumbnail)>;

enum class PlannedAction {
    New,        // a new title with a copy
    LeaveAlone, // matched; nothing written
    Fill,       // matched; the title's empty fields filled
    AddCopy,    // matched; another copy added
};

struct PlannedRow {
    int record = 0; // index in ImportPlan::records
    PlannedAction action = PlannedAction::New;
    // The title matched: a stored one, or a record earlier in this import that makes it.
    int32_t titleId = 0;
    int sameAsRecord = -1;
    QString matchedName; // the matched title's name as stored or as read
};

struct ImportPlan {
    QList<TransferRecord> records;
    QList<PlannedRow> rows;    // one for each record taken, in the records' order
    QList<SkippedRow> skipped; // the readers' and the refused ones
    ImportMatches matches = ImportMatches::Skip;

    // The records that make a new title, and those that match one.
    int added() const;
    int matched() const;
    int skippedCount() const { return static_cast<int>(skipped.size()); }
};

// Reads the attached catalogue's titles once and plans the batch, each match as `matches` says: records with
// a value the store refuses (no title, a year out of range and the like) become skipped rows with their
// reason. Writes nothing. Raises CatalogueError when the catalogue cannot take an import
// (read-only, or without the details' tables).
ImportPlan planImport(TransferBatch batch, ImportMatches matches);

struct ImportSummary {
    int added = 0;
    int matched = 0;
    int skipped = 0;
    int covers = 0; // covers stored
};

// Writes a plan in the shared transaction, a few rows at a time so that the program's window
// stays responsive in between: step() until atEnd(), then finish() commits. cancel(), a
// failure, or the object going unfinished rolls everything back.
class CatalogueImport {
public:
    CatalogueImport(const ImportPlan& plan, ImportOptions options, CoverMaker covers = {});
    ~CatalogueImport();
    CatalogueImport(const CatalogueImport&) = delete;
    CatalogueImport& operator=(const CatalogueImport&) = delete;

    // Writes up to maxRows more rows; returns the rows written so far. The first call opens
    // the transaction. Raises CatalogueError after rolling back.
    int step(int maxRows);
    bool atEnd() const;
    int total() const;
    // Writes what is left and commits. Raises CatalogueError after rolling back.
    ImportSummary finish();
    void cancel();

private:
    struct Work;
    std::unique_ptr<Work> m_work;
};

// The whole plan at once, for the command-line tool.
ImportSummary runImport(const ImportPlan& plan, const ImportOptions& options, const CoverMaker& covers = {});
