#include "CatalogueSteps.h"

#include "CatalogueCheck.h"
#include "CatalogueDatabase.h"
#include "EngineStatus.h"
#include "StoredVariables.h"
#include "TitleSummaries.h"
#include "TransactionGuard.h"
#include "core/ReplaceableTexts.h"

#include <QDebug>
#include <QSqlDriver>

#include <ibase.h>

namespace {

// An index that earlier versions made at every opening of a writable file, before the file
// recorded steps: a file may have it without the step that makes it.
QByteArray indexUnlessPresent(const char* name, const char* statement)
{
    return QByteArrayLiteral("EXECUTE BLOCK AS BEGIN\n"
                             "  IF (NOT EXISTS(SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = '") +
           name + QByteArrayLiteral("')) THEN\n    EXECUTE STATEMENT '") + statement +
           QByteArrayLiteral("';\nEND");
}

// 1: finds a received title by the server's identifier.
void globalIdIndexOnTitles(CatalogueStepWork& work)
{
    work.execute(indexUnlessPresent("ALL_FILMS_GLOBAL_ID",
                                    "CREATE INDEX ALL_FILMS_GLOBAL_ID ON ALL_FILMS (UNICK_GLOBAL_ID)"));
}

// 2: finds a received copy by the server's identifier.
void globalIdIndexOnCopies(CatalogueStepWork& work)
{
    work.execute(
        indexUnlessPresent("FILM_PROPERTIES_GLOBAL_ID",
                           "CREATE INDEX FILM_PROPERTIES_GLOBAL_ID ON FILM_PROPERTIES (UNICK_GLOBAL_ID)"));
}

// 3: the details of titles: year, original title, runtime, plot, the names of people, genres
// and countries (each stored once and linked in order), and a cover. They go with their title.
void titleDetails(CatalogueStepWork& work)
{
    work.execute("CREATE TABLE TITLE_DETAILS (\n"
                 "  ALL_FILMS_ID INTEGER NOT NULL PRIMARY KEY REFERENCES ALL_FILMS (ID) ON DELETE CASCADE "
                 "ON UPDATE CASCADE,\n"
                 "  PROD_YEAR SMALLINT,\n"
                 "  ORIGINAL_TITLE_U VARCHAR(300),\n"
                 "  RUNTIME_MIN SMALLINT,\n"
                 "  PLOT_U VARCHAR(8000))");
    // The key is the name folded, so that one name differing only in case is stored once.
    work.execute("CREATE TABLE DETAIL_NAMES (\n"
                 "  ID INTEGER NOT NULL PRIMARY KEY,\n"
                 "  NAME_KIND SMALLINT NOT NULL,\n"
                 "  NAME_U VARCHAR(200) NOT NULL,\n"
                 "  NAME_KEY VARCHAR(200) NOT NULL)");
    work.execute("CREATE UNIQUE INDEX DETAIL_NAMES_KEY ON DETAIL_NAMES (NAME_KIND, NAME_KEY)");
    work.execute("CREATE GENERATOR DETAIL_NAME_ID_GEN");
    work.execute("CREATE TABLE TITLE_NAMES (\n"
                 "  ALL_FILMS_ID INTEGER NOT NULL REFERENCES ALL_FILMS (ID) ON DELETE CASCADE ON UPDATE "
                 "CASCADE,\n"
                 "  NAME_ROLE SMALLINT NOT NULL,\n"
                 "  NAME_ORDER SMALLINT NOT NULL,\n"
                 "  NAME_ID INTEGER NOT NULL REFERENCES DETAIL_NAMES (ID) ON DELETE CASCADE,\n"
                 "  PRIMARY KEY (ALL_FILMS_ID, NAME_ROLE, NAME_ORDER))");
    work.execute("CREATE TABLE TITLE_COVERS (\n"
                 "  ALL_FILMS_ID INTEGER NOT NULL PRIMARY KEY REFERENCES ALL_FILMS (ID) ON DELETE CASCADE "
                 "ON UPDATE CASCADE,\n"
                 "  COVER BLOB SUB_TYPE 0,\n"
                 "  THUMBNAIL BLOB SUB_TYPE 0)");
}

// 4: a narrow row a title of what the grids show of its details, kept by every write of them.
void titleSummaries(CatalogueStepWork& work)
{
    work.execute("CREATE TABLE TITLE_SUMMARIES (\n"
                 "  ALL_FILMS_ID INTEGER NOT NULL PRIMARY KEY REFERENCES ALL_FILMS (ID) ON DELETE CASCADE "
                 "ON UPDATE CASCADE,\n"
                 "  PROD_YEAR SMALLINT,\n"
                 "  ORIGINAL_TITLE_U VARCHAR(300),\n"
                 "  RUNTIME_MIN SMALLINT,\n"
                 "  DIRECTORS_U VARCHAR(" +
                 QByteArray::number(kSummaryDirectorsLength) +
                 "),\n"
                 "  GENRES_U VARCHAR(" +
                 QByteArray::number(kSummaryListLength) +
                 "),\n"
                 "  COUNTRIES_U VARCHAR(" +
                 QByteArray::number(kSummaryListLength) + "))");
}

// 5: the summaries of the details a file holds already (a table is filled only once made).
void titleSummariesFilled(CatalogueStepWork& work)
{
    work.execute("INSERT INTO TITLE_SUMMARIES (ALL_FILMS_ID, PROD_YEAR, ORIGINAL_TITLE_U, RUNTIME_MIN) "
                 "SELECT ALL_FILMS_ID, PROD_YEAR, ORIGINAL_TITLE_U, RUNTIME_MIN FROM TITLE_DETAILS "
                 "WHERE PROD_YEAR IS NOT NULL OR ORIGINAL_TITLE_U IS NOT NULL OR RUNTIME_MIN IS NOT NULL");
    work.execute(summaryNamesStatement());
}

const QList<CatalogueStep>& releasedSteps()
{
    // Append only.
    static const QList<CatalogueStep> steps{
        {"index on ALL_FILMS.UNICK_GLOBAL_ID", &globalIdIndexOnTitles},
        {"index on FILM_PROPERTIES.UNICK_GLOBAL_ID", &globalIdIndexOnCopies},
        {"details of titles", &titleDetails},
        {"summaries of titles", &titleSummaries},
        {"summaries of the details held", &titleSummariesFilled},
    };
    return steps;
}

const QList<CatalogueStep>* replacedSteps = nullptr;

// A transaction on the attached file of its own, apart from the shared one: the engine's
// handle stays valid after a failed commit, so that a step failing only at its commit (an
// index whose keys do not fit, say) is still rolled back whole.
class StepTransaction final : public CatalogueStepWork {
public:
    StepTransaction()
    {
        QVariant native = catalogue().database.handle().driver()->handle();
        if (!native.isValid() || !native.data())
            throw CatalogueError(QStringLiteral("The catalogue is not attached."));
        m_db = *static_cast<isc_db_handle*>(native.data());
        static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_nowait};
        ISC_STATUS_ARRAY status{};
        if (isc_start_transaction(status, &m_tr, 1, &m_db, static_cast<int>(sizeof(tpb)), tpb))
            throw engineError(engineStatusText(status));
    }
    ~StepTransaction()
    {
        if (m_tr) {
            ISC_STATUS_ARRAY status{};
            if (isc_rollback_transaction(status, &m_tr))
                qWarning().noquote() << "schema step not rolled back:" << engineStatusText(status);
        }
    }
    StepTransaction(const StepTransaction&) = delete;
    StepTransaction& operator=(const StepTransaction&) = delete;

    void execute(const QByteArray& statement) override
    {
        ISC_STATUS_ARRAY status{};
        if (isc_dsql_execute_immediate(status, &m_db, &m_tr, 0, statement.constData(), SQL_DIALECT_V6,
                                       nullptr))
            throw engineError(engineStatusText(status));
    }
    void commit()
    {
        ISC_STATUS_ARRAY status{};
        if (isc_commit_transaction(status, &m_tr))
            throw engineError(engineStatusText(status));
        m_tr = 0;
    }

private:
    isc_db_handle m_db = 0;
    isc_tr_handle m_tr = 0;
};

QByteArray recordStep(int number)
{
    // Stored variables keep their names in lower case.
    return QByteArrayLiteral("UPDATE OR INSERT INTO DIF_VARS (NAME_U, VALUE_U) VALUES ('") +
           kSchemaStepName.toLower().toUtf8() + QByteArrayLiteral("', '") + QByteArray::number(number) +
           QByteArrayLiteral("') MATCHING (NAME_U)");
}

QString failureText(const QString& step, const QString& message)
{
    return formatText(Txt(TextId::TxtSchemaStepFailed), {step, message});
}

void applyStep(int number, const CatalogueStep& step)
{
    try {
        StepTransaction work;
        step.apply(work);
        work.execute(recordStep(number));
        work.commit();
    } catch (const CatalogueError& error) {
        qWarning().noquote() << QStringLiteral("schema step %1 (%2) failed: %3")
                                    .arg(number)
                                    .arg(QLatin1String(step.brings),
                                         error.detail().isEmpty() ? error.message() : error.detail());
        throw ECatalogueStepFailed(failureText(QString::number(number), error.message()), error.detail());
    }
    Catalogue& c = catalogue();
    c.schemaStep = number;
    ++c.variablesSerial;
    c.database.noteWrite();
}

bool attachedReadOnly()
{
    Catalogue& c = catalogue();
    ScopedCommit commit(c.transaction);
    CatalogueQuery& q = c.query;
    q.setSql(QStringLiteral("select MON$READ_ONLY from MON$DATABASE"));
    q.open();
    const bool readOnly = q.field(0).toInt() != 0;
    q.close();
    commit.commit();
    return readOnly;
}

int storedStep()
{
    try {
        return GetVarInt(kSchemaStepName);
    } catch (const EConvertError& error) {
        throw ECatalogueStepFailed(failureText(kSchemaStepName, error.message()));
    }
}

} // namespace

const QList<CatalogueStep>& catalogueSteps()
{
    return replacedSteps ? *replacedSteps : releasedSteps();
}

void bringCatalogueUpToDate()
{
    Catalogue& c = catalogue();
    c.schemaStep = 0;
    c.readOnly = attachedReadOnly();
    if (!missingSchemaObjects().isEmpty())
        return;
    c.schemaStep = storedStep();
    if (c.readOnly) {
        if (missingCatalogueSteps() > 0)
            qInfo().noquote() << "read-only catalogue at schema step" << c.schemaStep << "of"
                              << latestCatalogueStep();
        return;
    }
    // The shared transaction holds nothing here: the attach has just begun.
    if (c.transaction.active())
        c.transaction.commit();
    c.query.close();
    const QList<CatalogueStep>& steps = catalogueSteps();
    for (int number = c.schemaStep + 1; number <= steps.size(); ++number)
        applyStep(number, steps[number - 1]);
}

bool catalogueHasStep(int number)
{
    return catalogue().schemaStep >= number;
}

int missingCatalogueSteps()
{
    return std::max(0, latestCatalogueStep() - catalogue().schemaStep);
}

ScopedCatalogueSteps::ScopedCatalogueSteps(QList<CatalogueStep> steps)
    : m_steps(std::move(steps))
    , m_previous(replacedSteps)
{
    replacedSteps = &m_steps;
}

ScopedCatalogueSteps::~ScopedCatalogueSteps()
{
    replacedSteps = m_previous;
}
