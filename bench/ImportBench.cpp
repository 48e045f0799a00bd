// The import of an IMDb file's films into an empty catalogue (read, matched and written), beside
// the engine's own insert of the same titles, copies and details through prepared statements in
// one transaction.
#include "BenchCatalogue.h"
#include "BenchMemory.h"
#include "ImdbBenchFile.h"
#include "store/CatalogueDatabase.h"
#include "store/CatalogueImport.h"
#include "transfer/ImdbReader.h"
#include "ui/ImportWizard.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>
#include <stdexcept>

namespace {

QSqlQuery prepared(const QString& sql)
{
    QSqlQuery q(catalogue().database.handle());
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
    return q;
}

void run(QSqlQuery& q)
{
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

// The same rows straight through the engine: no matching, no checks, names kept in a hash.
void engineInsert(const QList<TransferRecord>& records)
{
    Catalogue& c = catalogue();
    c.transaction.start();
    QSqlQuery title = prepared(u"insert into ALL_FILMS (ID, NAME_U, ARCHIV_ID, ID_IN_ARCHIV, FILM_SEE, "
                               "FILM_RATING, FILM_REVIEW_U) values (gen_id(ID_GEN, 1), ?, 1, ?, 1, ?, '') "
                               "returning ID"_qs);
    QSqlQuery copy = prepared(u"insert into FILM_PROPERTIES (ALL_FILMS_ID, STATUS, FILM_TYPE, DEVICE_COUNT, "
                              "FRIEND_ID_LNK, ADD_DATE) values (?, 0, 0, 0, 0, ?)"_qs);
    QSqlQuery details =
        prepared(u"insert into TITLE_DETAILS (ALL_FILMS_ID, PROD_YEAR, RUNTIME_MIN) values (?, ?, ?)"_qs);
    QSqlQuery name = prepared(u"insert into DETAIL_NAMES (ID, NAME_KIND, NAME_U, NAME_KEY) values "
                              "(gen_id(DETAIL_NAME_ID_GEN, 1), ?, ?, ?) returning ID"_qs);
    QSqlQuery link = prepared(
        u"insert into TITLE_NAMES (ALL_FILMS_ID, NAME_ROLE, NAME_ORDER, NAME_ID) values (?, ?, ?, ?)"_qs);
    QHash<QString, int> names;
    const auto nameId = [&](int kind, const QString& text) {
        const QString key = QString::number(kind) + text;
        const auto it = names.constFind(key);
        if (it != names.constEnd())
            return *it;
        name.bindValue(0, kind);
        name.bindValue(1, text);
        name.bindValue(2, text.toLower());
        run(name);
        name.next();
        const int id = name.value(0).toInt();
        names.insert(key, id);
        return id;
    };
    const auto links = [&](int id, int role, int kind, const QStringList& list) {
        for (int i = 0; i < list.size(); ++i) {
            const int nid = nameId(kind, list[i]);
            link.bindValue(0, id);
            link.bindValue(1, role);
            link.bindValue(2, i);
            link.bindValue(3, nid);
            run(link);
        }
    };
    for (const TransferRecord& r : records) {
        title.bindValue(0, r.title);
        title.bindValue(1, r.imdbNumber);
        title.bindValue(2, r.rating);
        run(title);
        title.next();
        const int id = title.value(0).toInt();
        copy.bindValue(0, id);
        copy.bindValue(1, r.dateAdded);
        run(copy);
        details.bindValue(0, id);
        details.bindValue(1, r.year);
        details.bindValue(2, r.runtimeMinutes);
        run(details);
        links(id, 1, 1, r.directors);
        links(id, 4, 2, r.genres);
    }
    title.finish();
    copy.finish();
    details.finish();
    name.finish();
    link.finish();
    c.transaction.commit();
}

} // namespace

static void BM_ImportImdb(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    double engineSeconds = 0;
    double importSeconds = 0;
    double importPeak = 0;
    double importGrowth = 0;
    for (auto _ : state) {
        // The import first, in a process that has not yet held the engine run's records.
        state.PauseTiming();
        double importStart = 0;
        {
            QByteArray file = imdbRatingsFile(count);
            BenchCatalogue target;
            resetPeak();
            importStart = peakSinceResetMegabytes();
            ImportOptions options;
            options.folder = {u"ratings"_qs};
            state.ResumeTiming();

            QElapsedTimer clock;
            clock.start();
            // The file read, planned and written, as the tool does it.
            TransferBatch batch = readImdb(file, u"ratings.csv"_qs);
            file.clear();
            const ImportPlan plan = planImport(std::move(batch), ImportMatches::Skip);
            const ImportSummary summary = runImport(plan, options);
            importSeconds += static_cast<double>(clock.nsecsElapsed()) / 1e9;
            state.PauseTiming();
            importPeak = std::max(importPeak, peakSinceResetMegabytes());
            importGrowth = std::max(importGrowth, importPeak - importStart);
            if (summary.added != count)
                state.SkipWithError("not every record was added");
        }
        {
            const QList<TransferRecord> records = readImdb(imdbRatingsFile(count), u"ratings.csv"_qs).records;
            if (records.size() != count)
                state.SkipWithError("the reader did not take every row");
            BenchCatalogue engine;
            QElapsedTimer clock;
            clock.start();
            engineInsert(records);
            engineSeconds += static_cast<double>(clock.nsecsElapsed()) / 1e9;
        }
        state.ResumeTiming();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["engine_s"] = engineSeconds / runs;
    state.counters["import_s"] = importSeconds / runs;
    state.counters["ratio"] = importSeconds / engineSeconds;
    // The process's peak; the peak while the file was read, planned and written (the process,
    // the file's bytes and the empty catalogue included) and what the import added to it.
    state.counters["peak_rss_mb"] = peakMegabytes();
    state.counters["import_peak_rss_mb"] = importPeak;
    state.counters["import_growth_mb"] = importGrowth;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ImportImdb)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The import wizard from the file chosen to its preview shown: the file read, the plan made
// against an empty catalogue and its first rows listed.
static void BM_ImportWizardPreview(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ratings.csv"_qs);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(imdbRatingsFile(count)) < 0)
            state.SkipWithError("the file could not be written");
    }
    BenchCatalogue target;
    double readSeconds = 0;
    double planSeconds = 0;
    for (auto _ : state) {
        ImportWizard wizard;
        wizard.show();
        QElapsedTimer clock;
        clock.start();
        wizard.setFiles({path});
        readSeconds += static_cast<double>(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        wizard.next();
        wizard.next();
        planSeconds += static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (wizard.currentId() != ImportWizard::PreviewPage || wizard.plan().added() != count)
            state.SkipWithError("the preview did not plan every row");
        benchmark::DoNotOptimize(wizard.previewCounts->text());
    }
    const auto runs = static_cast<double>(state.iterations());
    // The file page's reading, and the preview's plan with its rows listed.
    state.counters["read_s"] = readSeconds / runs;
    state.counters["plan_s"] = planSeconds / runs;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ImportWizardPreview)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
