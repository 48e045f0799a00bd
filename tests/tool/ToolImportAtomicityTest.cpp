// An import by reelbook-tool lands whole or not at all: killed at any moment, or out of room on
// the disk part-way, it leaves the catalogue as it was or with every film of the import.
#include "ToolRunner.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueCheck.h"
#include "store/CatalogueFile.h"
#include "tests/support/CatalogueFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace {

constexpr int kFilms = 30000;
constexpr int kTimeoutMs = 120000;

} // namespace

class ToolImportAtomicityTest : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        empty = newCatalogue(u"empty.cgdb"_qs);
        addFilm(u"Stalker"_qs);
        DetachBase();
        ratings = path(u"ratings.csv"_qs);
        ASSERT_TRUE(writeBytes(ratings, imdbRatings(kFilms)));
    }

    void TearDown() override
    {
        if (!mounted.isEmpty())
            ::umount2(QFile::encodeName(mounted).constData(), MNT_DETACH);
        CatalogueFixture::TearDown();
    }

    void startImport(QProcess& process, const QString& catalogue)
    {
        prepareTool(process, path(u"config"_qs));
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral(REELBOOK_TOOL), {u"import"_qs, ratings, u"--into"_qs, catalogue});
    }

    // The rows of every table an import writes, read through after the engine's own checks;
    // empty when the catalogue does not open or read through.
    QList<int> rowsIn(const QString& catalogue)
    {
        QList<int> counts;
        try {
            AttachBase(catalogue);
            ReadCatalogueThrough();
            for (const char* table : {"ALL_FILMS", "FILM_PROPERTIES", "FOLDERS_BASE", "TITLE_DETAILS",
                                      "TITLE_NAMES", "DETAIL_NAMES"})
                counts << scalar(u"select count(*) from %1"_qs.arg(QLatin1String(table))).toInt();
            DetachBase();
        } catch (const CatalogueError& error) {
            ADD_FAILURE() << catalogue.toStdString() << ": " << error.message().toStdString();
            counts.clear();
        }
        return counts;
    }

    bool mountSmallFolder(const QString& folder, qint64 bytes)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number((bytes + 4095) / 4096 * 4) + "k";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
            failure = std::strerror(errno);
            return false;
        }
        mounted = folder;
        return true;
    }

    QString empty;
    QString ratings;
    QString mounted;
    std::string failure;
};

TEST_F(ToolImportAtomicityTest, AnImportKilledAtAnyMomentLeavesNoneOrAllOfItsFilms)
{
    const QList<int> before = rowsIn(empty);
    ASSERT_EQ(before.value(0), 1);
    const QString whole = path(u"whole.cgdb"_qs);
    ASSERT_TRUE(QFile::copy(empty, whole));
    QElapsedTimer clock;
    clock.start();
    {
        QProcess process;
        startImport(process, whole);
        ASSERT_TRUE(process.waitForFinished(kTimeoutMs));
        ASSERT_EQ(process.exitCode(), 0);
    }
    const int importMs = static_cast<int>(clock.elapsed());
    const QList<int> after = rowsIn(whole);
    ASSERT_EQ(after.value(0), kFilms + 1);

    // One kill in each sixth of the import's time, so that the reading, the planning and the
    // writing all get theirs.
    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        const int moment = (round * importMs + QRandomGenerator::global()->bounded(importMs + 1)) / kRounds;
        SCOPED_TRACE(testing::Message() << "killed after " << moment << " ms of " << importMs);
        const QString catalogue = path(u"round-%1.cgdb"_qs.arg(round));
        ASSERT_TRUE(QFile::copy(empty, catalogue));
        QProcess process;
        startImport(process, catalogue);
        ASSERT_TRUE(process.waitForStarted());
        if (!process.waitForFinished(moment)) {
            process.kill();
            process.waitForFinished();
        }
        const QList<int> found = rowsIn(catalogue);
        EXPECT_TRUE(found == before || found == after) << "rows " << testing::PrintToString(found);
    }
}

TEST_F(ToolImportAtomicityTest, ADiskThatFillsDuringTheImportLeavesTheCatalogueAsItWas)
{
    const QList<int> before = rowsIn(empty);
    const QString folder = path(u"small"_qs);
    // Room for the catalogue and little more: the import's pages do not fit.
    if (!mountSmallFolder(folder, QFileInfo(empty).size() + 256 * 1024))
        GTEST_SKIP() << "mounting a tmpfs failed (" << failure << "); root or CAP_SYS_ADMIN allows it";
    const QString catalogue = folder + u"/Shelf.cgdb"_qs;
    ASSERT_TRUE(QFile::copy(empty, catalogue));

    const ToolRun run = runTool(path(u"config"_qs), {u"import"_qs, ratings, u"--into"_qs, catalogue});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, u"%1: %2\nNothing was imported.\n"_qs.arg(catalogue, Txt(TextId::TxtEngineDiskFull)));
    EXPECT_EQ(rowsIn(catalogue), before);
}
