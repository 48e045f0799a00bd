#include "transfer/TellicoReader.h"
#include "transfer/TransferRefusal.h"
#include "transfer/ZipWriter.h"

#include "core/ReplaceableTexts.h"

#include "ReaderExpectations.h"
#include "TransferPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE tellico PUBLIC \"-//Robby Stephenson/DTD Tellico V11.0//EN\" "
                         "\"http://periapsis.org/tellico/dtd/v11/tellico.dtd\">\n";

// A video collection with the given entries (and whatever follows them in the collection).
QByteArray collection(const QByteArray& entries, const QByteArray& type = "3")
{
    return kHead +
           "<tellico xmlns=\"http://periapsis.org/tellico/\" syntaxVersion=\"11\">\n"
           "<collection title=\"Мои фильмы\" type=\"" +
           type +
           "\">\n"
           "<fields><field name=\"_default\"/><field name=\"seen\" title=\"Seen\" type=\"4\" "
           "category=\"Personal\"/>"
           "</fields>\n" +
           entries + "</collection>\n</tellico>\n";
}

const QByteArray kStalker =
    "<entry id=\"1\">\n"
    " <title>Сталкер</title>\n"
    " <year>1979</year>\n"
    " <medium>DVD</medium>\n"
    " <genres><genre>Science Fiction</genre><genre>Drama</genre></genres>\n"
    " <directors><director>Andrei Tarkovsky</director></directors>\n"
    " <writers><writer>Arkady Strugatsky</writer></writers>\n"
    " <casts>\n"
    "  <cast><column>Alexander Kaidanovsky</column><column>Stalker</column></cast>\n"
    "  <cast><column>Anatoli Solonitsyn</column><column>Writer</column></cast>\n"
    " </casts>\n"
    " <nationalitys><nationality>USSR</nationality></nationalitys>\n"
    " <running-time>161</running-time>\n"
    " <plot>A guide leads two men &amp; their hopes\ninto the Zone.</plot>\n"
    " <rating>5</rating>\n"
    " <seen>true</seen>\n"
    " <imdb>https://www.imdb.com/title/tt0079944/</imdb>\n"
    " <cover>f00d.png</cover>\n"
    " <cdate calendar=\"gregorian\"><year>2024</year><month>02</month><day>29</day></cdate>\n"
    "</entry>\n";

const QByteArray kSolaris = "<entry id=\"2\">\n"
                            " <title>Solaris</title>\n"
                            " <year>1972</year>\n"
                            " <medium>Blu-ray</medium>\n"
                            " <cover>cafe.jpeg</cover>\n"
                            "</entry>\n";

const QByteArray kBorrowers =
    "<borrowers>\n"
    " <borrower name=\"Анна\" uid=\"b1\">\n"
    "  <loan uid=\"l1\" entryRef=\"2\" loanDate=\"2024-03-01\" dueDate=\"2024-03-15\">"
    "</loan>\n"
    " </borrower>\n"
    "</borrowers>\n";

const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("cover bytes");
const QByteArray kJpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray("another cover");

TransferRecord stalker(const QString& source)
{
    TransferRecord r;
    r.source = source;
    r.line = 6;
    r.title = QStringLiteral("Сталкер");
    r.year = 1979;
    r.filmType = 0;
    r.genres = {QStringLiteral("Science Fiction"), QStringLiteral("Drama")};
    r.directors = {QStringLiteral("Andrei Tarkovsky")};
    r.writers = {QStringLiteral("Arkady Strugatsky")};
    r.cast = {QStringLiteral("Alexander Kaidanovsky"), QStringLiteral("Anatoli Solonitsyn")};
    r.countries = {QStringLiteral("USSR")};
    r.runtimeMinutes = 161;
    r.plot = QStringLiteral("A guide leads two men & their hopes\ninto the Zone.");
    r.rating = 10;
    r.seen = true;
    r.imdbNumber = 79944;
    r.cover = kPng;
    r.dateAdded = QDateTime(QDate(2024, 2, 29), QTime(0, 0));
    return r;
}

TransferRecord solaris(const QString& source)
{
    TransferRecord r;
    r.source = source;
    r.line = 27;
    r.title = QStringLiteral("Solaris");
    r.year = 1972;
    r.seen = false; // the collection has the field, the entry leaves it unticked
    r.cover = kJpeg;
    r.borrower = QStringLiteral("Анна");
    r.lentOn = QDate(2024, 3, 1);
    r.dueOn = QDate(2024, 3, 15);
    return r;
}

} // namespace

TEST(TellicoReaderTest, ADataFileGivesEveryFieldTheCoversFromItsImagesAndTheLoans)
{
    const QByteArray xml = collection(kStalker + kSolaris + kBorrowers);
    const QByteArray tc = zipArchiveOf({{QStringLiteral("tellico.xml"), xml},
                                        {QStringLiteral("images/f00d.png"), kPng},
                                        {QStringLiteral("images/cafe.jpeg"), kJpeg}});
    const TransferBatch batch = readTellico(tc, QStringLiteral("films.tc"));
    ASSERT_EQ(batch.records.size(), 2);
    EXPECT_EQ(batch.records[0], stalker(QStringLiteral("films.tc")));
    EXPECT_EQ(batch.records[1], solaris(QStringLiteral("films.tc")));
    EXPECT_TRUE(batch.skipped.isEmpty());

    // The same from a file, and the bare XML with its images inside it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("films.tc"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tc);
    file.close();
    const TransferBatch fromFile = readTellicoFile(path);
    ASSERT_EQ(fromFile.records.size(), 2);
    EXPECT_EQ(fromFile.records[0], stalker(path));

    const QByteArray images = "<images>\n<image id=\"f00d.png\" format=\"PNG\" width=\"1\" height=\"1\">\n" +
                              kPng.toBase64() + "\n</image>\n<image id=\"cafe.jpeg\" format=\"JPEG\">" +
                              kJpeg.toBase64() + "</image>\n</images>\n";
    const TransferBatch bare =
        readTellico(collection(kStalker + kSolaris + images) + "", QStringLiteral("films.xml"));
    ASSERT_EQ(bare.records.size(), 2);
    EXPECT_EQ(bare.records[0], stalker(QStringLiteral("films.xml")));
    TransferRecord notLent = solaris(QStringLiteral("films.xml"));
    notLent.borrower.clear();
    notLent.lentOn = {};
    notLent.dueOn = {};
    EXPECT_EQ(bare.records[1], notLent);
}

TEST(TellicoReaderTest, MediaMapToFilmTypesWhereOneFits)
{
    const struct {
        const char* medium;
        std::optional<int16_t> filmType;
    } cases[] = {{"DVD", 0},
                 {"VCD", 1},
                 {"DivX", 2},
                 {"VHS", 3},
                 {"vhs", 3},
                 {"Blu-ray", std::nullopt},
                 {"HD DVD", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : cases) {
        const QByteArray entry =
            QByteArray("<entry id=\"7\"><title>Nostalghia</title><medium>") + c.medium + "</medium></entry>";
        const TransferBatch batch = readTellico(collection(entry), QStringLiteral("films.xml"));
        ASSERT_EQ(batch.records.size(), 1) << c.medium;
        EXPECT_EQ(batch.records[0].filmType, c.filmType) << c.medium;
    }
}

TEST(TellicoReaderTest, EntriesThatCannotBeUsedAreSkippedWithLineAndReason)
{
    const QByteArray entries =
        "<entry id=\"1\"><title>Mirror</title><year>1975</year></entry>\n"   // line 6
        "<entry id=\"2\"><title> </title><year>1962</year></entry>\n"        // 7
        "<entry id=\"3\"><title>Ivan</title><year>nineteen</year></entry>\n" // 8
        "<entry id=\"4\"><title>Ivan</title><year>1801</year></entry>\n"     // 9
        "<entry id=\"5\"><title>Zerkalo</title><rating>6</rating></entry>\n" // 10
        "<entry id=\"6\"><title>Zerkalo</title><rating>0</rating></entry>\n" // 11
        "<entry id=\"7\"><title>Sacrifice</title><running-time>2h</running-time>"
        "</entry>\n"                                                                // 12
        "<entry id=\"8\"><title>Andrei Rublev</title><rating>3</rating></entry>\n"; // 13
    const TransferBatch batch = readTellico(collection(entries), QStringLiteral("films.xml"));
    ASSERT_EQ(batch.records.size(), 2);
    EXPECT_EQ(batch.records[0].title, QStringLiteral("Mirror"));
    EXPECT_EQ(batch.records[1].title, QStringLiteral("Andrei Rublev"));
    EXPECT_EQ(batch.records[1].rating, 6);
    EXPECT_EQ(batch.records[1].line, 13);

    const QString source = QStringLiteral("films.xml");
    const QList<SkippedRow> expected{
        {source, 7, formatTxt(TextId::ErrImportTellicoNoTitle, QStringLiteral("2"))},
        {source, 8, yearReason(QStringLiteral("nineteen"))},
        {source, 9, yearReason(QStringLiteral("1801"))},
        {source, 10, formatTxt(TextId::ErrImportTellicoBadRating, QStringLiteral("6"))},
        {source, 11, formatTxt(TextId::ErrImportTellicoBadRating, QStringLiteral("0"))},
        {source, 12,
         formatText(Txt(TextId::ErrImportRuntime), {QStringLiteral("2h"), QStringLiteral("1440")})},
    };
    EXPECT_EQ(batch.skipped, expected);
}

TEST(TellicoReaderTest, FilesThatAreNoVideoCollectionOrDeclareEntitiesAreRefused)
{
    const QString source = QStringLiteral("films.xml");
    const QString entities = formatText(Txt(TextId::ErrImportTellicoEntities), {source});
    const QByteArray laughs =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE tellico [\n"
        " <!ENTITY lol \"lol\">\n"
        " <!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n"
        "]>\n"
        "<tellico><collection title=\"x\" type=\"3\"><entry id=\"1\"><title>&lol3;</title>"
        "</entry></collection></tellico>\n";
    const QByteArray external = "<?xml version=\"1.0\"?>\n"
                                "<!DOCTYPE tellico [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>\n"
                                "<tellico><collection title=\"x\" type=\"3\"><entry id=\"1\">"
                                "<title>&secret;</title></entry></collection></tellico>\n";
    const QByteArray subset = "<?xml version=\"1.0\"?>\n<!DOCTYPE tellico [<!ELEMENT tellico ANY>]>\n"
                              "<tellico><collection title=\"x\" type=\"3\"/></tellico>\n";
    const QByteArray books = collection("<entry id=\"1\"><title>Roadside Picnic</title></entry>", "2");

    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"a book collection", books,
         formatText(Txt(TextId::ErrImportTellicoNotVideo), {QStringLiteral("Мои фильмы"), source})},
        {"entities that expand", laughs, entities},
        {"an external entity", external, entities},
        {"an internal subset without entities", subset, entities},
        {"an entity the named DTD would have to declare",
         collection("<entry id=\"1\"><title>&nbsp;Stalker</title></entry>"), entities},
        {"another XML document", "<?xml version=\"1.0\"?><rss><channel/></rss>",
         formatText(Txt(TextId::ErrImportTellicoNotTellico), {source})},
        {"a tellico element without a collection", "<tellico xmlns=\"http://periapsis.org/tellico/\"/>",
         formatText(Txt(TextId::ErrImportTellicoNotTellico), {source})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusalOf([&] { readTellico(c.bytes, source); }), c.message) << c.name;

    // Broken XML is refused with the parser's line.
    const QString broken =
        refusalOf([&] { readTellico(collection("<entry id=\"1\"><title>Mirror</entry>"), source); });
    const QString pattern = Txt(TextId::ErrImportTellicoXml);
    EXPECT_TRUE(broken.startsWith(formatText(pattern, {source, QStringLiteral("6"), QString()})))
        << broken.toStdString();
    const QString binary =
        refusalOf([&] { readTellico(QByteArray("\x00\x01\x02\xff garbage", 12), source); });
    EXPECT_TRUE(binary.startsWith(formatText(pattern, {source, QStringLiteral("1"), QString()})))
        << binary.toStdString();

    // A ZIP without the data file, and a damaged one.
    const QByteArray noData = zipArchiveOf({{QStringLiteral("images/f00d.png"), kPng}});
    EXPECT_EQ(refusalOf([&] { readTellico(noData, QStringLiteral("films.tc")); }),
              formatText(Txt(TextId::ErrImportTellicoNoXml), {QStringLiteral("films.tc")}));
    const QByteArray tc = zipArchiveOf({{QStringLiteral("tellico.xml"), collection(kStalker)}});
    EXPECT_EQ(refusalOf([&] { readTellico(tc.first(tc.size() - 30), QStringLiteral("films.tc")); }),
              formatText(Txt(TextId::ErrImportZipDamaged), {QStringLiteral("films.tc")}));
}
