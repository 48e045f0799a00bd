#pragma once

#include "core/CatalogueError.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The numbered additions to the schema the seed statements make. A file records the number of
// the last step it has in the stored variable kSchemaStepName; "basever" stays as it is, so
// that older copies of the program open a file that has steps they do not know.
//
// Adding a step: write a function that makes additive changes only (a new table, column, index,
// generator or procedure) through the work it is given, and append it to the list in
// CatalogueSteps.cpp. Never change, reorder or remove a step once released: files out there
// record its number.

inline const QString kSchemaStepName = QStringLiteral("SchemaStep");

// The transaction a step runs in. Its statements and the recording of the step's number are
// committed together, or none of them is.
class CatalogueStepWork {
public:
    // Runs one statement, unprepared (a procedure body's colons stay as they are). Raises
    // CatalogueError with the engine's message.
    virtual void execute(const QByteArray& statement) = 0;

protected:
    ~CatalogueStepWork() = default;
};

struct CatalogueStep {
    const char* brings; // what the step adds, for the log
    void (*apply)(CatalogueStepWork& work);
};

// Every step: step N is at index N - 1.
const QList<CatalogueStep>& catalogueSteps();
inline int latestCatalogueStep()
{
    return static_cast<int>(catalogueSteps().size());
}

// A step could not be made; the text says so in the user's language. The file keeps the steps
// committed before it and nothing of the failed one.
class ECatalogueStepFailed : public CatalogueError {
public:
    using CatalogueError::CatalogueError;
};

// Brings the attached file up to the latest step, each missing step in a transaction of its
// own, and remembers what the file has. A read-only file is not written: it keeps what it has
// and the features of the steps it lacks are off. A file without the whole seed schema is left
// as it is for the read-through to report. Raises ECatalogueStepFailed.
void bringCatalogueUpToDate();

// What the attached file has, as found by the last bringCatalogueUpToDate.
bool catalogueHasStep(int number);
// The steps the attached file lacks: only a read-only file opens without them.
int missingCatalogueSteps();

// Replaces the list of steps while it lives: lets a test add a step that fails.
class ScopedCatalogueSteps {
public:
    explicit ScopedCatalogueSteps(QList<CatalogueStep> steps);
    ~ScopedCatalogueSteps();
    ScopedCatalogueSteps(const ScopedCatalogueSteps&) = delete;
    ScopedCatalogueSteps& operator=(const ScopedCatalogueSteps&) = delete;

private:
    QList<CatalogueStep> m_steps;
    const QList<CatalogueStep>* m_previous;
};
