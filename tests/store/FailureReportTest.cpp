// The store tells its failures by what it raises; the box is the caller's.
#include "core/CatalogueError.h"
#include "core/HandlerGuard.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueFile.h"
#include "store/FilmOperations.h"
#include "store/StoredVariables.h"
#include "store/TemporaryFiles.h"
#include "tests/support/CatalogueFixture.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>

class FailureReportTest : public CatalogueFixture {
protected:
    static TFilm film(const QString& name)
    {
        TFilm f;
        f.name = name;
        return f;
    }
    void occupy(const QString& file)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("occupied");
    }
};

TEST_F(FailureReportTest, TheStoreRaisesTheTextOfTheBoxAndOnlyTheEdgeShowsIt)
{
    const QString original = newCatalogue();
    const QString taken = path(u"taken.cgdb"_qs);
    occupy(taken);
    TFilmProperties missing;
    missing.propertiesId = 12345;

    const struct {
        const char* name;
        std::function<void()> operation;
        QString text; // what the box says: all of it, or its start when the engine's words follow
        bool whole;
    } cases[] = {
        {"InsertFilm", [] { InsertFilm(film(QString(901, u'x')), {}); },
         formatTxt(TextId::ErrAddFilm, u"2"_qs) + u' ', false},
        {"UpdateFilm", [&] { UpdateFilm(film(u"nobody"_qs), missing); },
         formatTxt(TextId::ErrUpdateFilm, u"1"_qs) + u' ' + formatTxt(TextId::ErrUpdateFilm, u"2"_qs), true},
        {"CreateNewBase", [&] { CreateNewBase(taken); },
         formatTxt(TextId::ErrCreateBase, u"\"%1\": %2"_qs.arg(taken, systemErrorText(EEXIST))), true},
        {"CopyBaseTo", [&] { CopyBaseTo(taken); }, formatTxt(TextId::ErrCreateBase, systemErrorText(EEXIST)),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        presenter.clear();
        QString raised;
        try {
            c.operation();
            ADD_FAILURE() << "nothing raised";
        } catch (const CatalogueError& error) {
            raised = error.message();
        }
        EXPECT_TRUE(presenter.shown().isEmpty());
        if (c.whole)
            EXPECT_EQ(raised, c.text);
        else
            EXPECT_TRUE(raised.startsWith(c.text) && raised.size() > c.text.size()) << raised.toStdString();

        // The edge shows it: one error box with that text and OK.
        EXPECT_FALSE(guarded(c.operation));
        ASSERT_EQ(presenter.shown().size(), 1);
        EXPECT_EQ(presenter.shown()[0].type, DialogType::Error);
        EXPECT_EQ(presenter.shown()[0].buttons, mbOK);
        EXPECT_EQ(presenter.shown()[0].text, expandLineBreaks(raised));

        // What failed changed nothing: the catalogue is the one before, and takes work.
        EXPECT_EQ(catalogue().currentFile, original);
        EXPECT_EQ(GetVarInt(u"basever"_qs), 1);
    }
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 0);
    QFile f(taken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("occupied"));
}

// The file vanished while attached: the copy cannot be read and the file cannot come back.
TEST_F(FailureReportTest, ACopyThatFailsSaysAlsoWhyThePreviousFileIsNotBack)
{
    const QString original = newCatalogue();
    ASSERT_TRUE(QFile::remove(original));
    const QString target = path(u"copy.cgdb"_qs);
    try {
        CopyBaseTo(target);
        FAIL() << "copied a file that is gone";
    } catch (const ECopyFailed& error) {
        EXPECT_EQ(error.message(), formatTxt(TextId::ErrCreateBase, systemErrorText(ENOENT)));
        EXPECT_FALSE(error.reattachError().isEmpty());
    }
    EXPECT_TRUE(presenter.shown().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(catalogue().database.connected());
}
