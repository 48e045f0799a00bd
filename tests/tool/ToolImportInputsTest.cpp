// Inputs that reelbook-tool import refuses whole: each with its message and exit code 2, the
// good file imported beside it left out as well, the catalogue not written.
#include "ToolRunner.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueFile.h"
#include "tests/support/CatalogueFixture.h"
#include "transfer/ZipWriter.h"

#include <QtEndian>

namespace {

const QByteArray kTellicoHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!DOCTYPE tellico PUBLIC \"-//Robby Stephenson/DTD Tellico V11.0//EN\" "
                                "\"http://periapsis.org/tellico/dtd/v11/tellico.dtd\"";

QByteArray tellico(const QByteArray& subset, const char* type, const QByteArray& title)
{
    return kTellicoHead + subset +
           ">\n<tellico xmlns=\"http://periapsis.org/tellico/\" syntaxVersion=\"11\">\n"
           "<collection title=\"Shelf\" type=\"" +
           type + "\">\n<entry id=\"1\"><title>" + title + "</title></entry>\n</collection>\n</tellico>\n";
}

// The archive's first member declared to unpack to `size`, in both of its headers.
QByteArray declaringSize(QByteArray zip, quint32 size)
{
    qToLittleEndian(size, zip.data() + zip.indexOf("PK\x03\x04") + 22);
    qToLittleEndian(size, zip.data() + zip.indexOf("PK\x01\x02") + 24);
    return zip;
}

// How many times over the archive's first member is packed, as its central header says.
QString packingRatio(const QByteArray& zip)
{
    const qsizetype central = zip.indexOf("PK\x01\x02");
    const quint32 packed = qFromLittleEndian<quint32>(zip.constData() + central + 20);
    const quint32 size = qFromLittleEndian<quint32>(zip.constData() + central + 24);
    return QString::number(size / std::max<quint32>(packed, 1));
}

} // namespace

class ToolImportInputsTest : public CatalogueFixture {};

TEST_F(ToolImportInputsTest, AnInputThatIsNoFilmListIsRefusedWithItsMessageAndNothingIsWritten)
{
    const QString catalogue = newCatalogue();
    addFilm(u"Stalker"_qs);
    DetachBase();
    const QByteArray before = fileBytes(catalogue);
    // Read in each format the cases name.
    const QString good = path(u"good.csv"_qs);
    ASSERT_TRUE(writeBytes(good, "Title,Year,imdbID\nSolaris,1972,tt0069293\nMirror,1975,tt0072443\n"));

    const QByteArray watched = "Date,Name,Year,Letterboxd URI\n2024-01-01,Solaris,1972,https://boxd.it/1\n";
    const QByteArray packedBlank = zipArchiveOf({{u"watched.csv"_qs, QByteArray(8 * 1024 * 1024, ' ')}});
    QByteArray longLine = imdbRatings(1);
    longLine += "tt0200000,7,2024-01-01," + QByteArray(50 * 1024 * 1024 + 1, 'x') + ",,,Movie\n";
    QByteArray binary = QByteArrayLiteral("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10");
    binary += QByteArray(4000, '\0');

    struct Case {
        const char* name;
        QString file;
        QByteArray bytes;
        QStringList options;
        QString says; // the whole of standard error
    };
    const QString zip = path(u"export.zip"_qs);
    const QString xml = path(u"films.xml"_qs);
    const QString csv = path(u"ratings.csv"_qs);
    const QList<Case> cases{
        {"a ZIP that is no export",
         zip,
         zipArchiveOf({{u"notes.txt"_qs, "films to see"}, {u"photo.jpg"_qs, "\xff\xd8\xff"}}),
         {},
         u"%1: the format is not known; name it with --format"_qs.arg(zip)},
        {"a ZIP that is no export, read as Letterboxd's",
         zip,
         zipArchiveOf({{u"notes.txt"_qs, "films to see"}}),
         {u"--format"_qs, u"letterboxd"_qs},
         formatTxt(TextId::ErrImportLetterboxdNoExport, zip)},
        {"a ZIP member declared over 200 MB",
         zip,
         declaringSize(zipArchiveOf({{u"watched.csv"_qs, watched}}), 300u * 1024 * 1024),
         {},
         formatText(Txt(TextId::ErrImportZipMemberTooLarge), {u"watched.csv"_qs, zip, u"200"_qs})},
        {"a ZIP bomb",
         zip,
         packedBlank,
         {},
         formatText(Txt(TextId::ErrImportZipBomb), {u"watched.csv"_qs, zip, packingRatio(packedBlank)})},
        {"binary data", csv, binary, {}, formatTxt(TextId::ErrImportBinary, csv)},
        {"binary data in an IMDb file",
         csv,
         imdbRatings(2) + binary,
         {},
         formatTxt(TextId::ErrImportBinary, csv)},
        {"a line over 50 MB",
         csv,
         longLine,
         {},
         formatText(Txt(TextId::ErrImportLineTooLong), {csv, u"3"_qs})},
        {"an XML declaring an entity",
         xml,
         tellico(" [<!ENTITY lol \"lol\">]", "3", "&lol;"),
         {},
         formatTxt(TextId::ErrImportTellicoEntities, xml)},
        {"an XML referring to an external entity",
         xml,
         tellico(" [<!ENTITY passwd SYSTEM \"file:///etc/passwd\">]", "3", "&passwd;"),
         {},
         formatTxt(TextId::ErrImportTellicoEntities, xml)},
        {"a Tellico collection of books",
         xml,
         tellico("", "2", "Roadside Picnic"),
         {},
         formatText(Txt(TextId::ErrImportTellicoNotVideo), {u"Shelf"_qs, xml})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(c.file);
        ASSERT_TRUE(writeBytes(c.file, c.bytes));
        const ToolRun run = runTool(
            path(u"config"_qs), QStringList{u"import"_qs, good, c.file, u"--into"_qs, catalogue} + c.options);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.toStdString(), (c.says + u"\n"_qs).toStdString());
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(fileBytes(catalogue), before);
    }
    AttachBase(catalogue);
    EXPECT_EQ(scalar(u"select count(*) from ALL_FILMS"_qs).toInt(), 1);
}
