#include "transfer/FormatDetection.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

// A ZIP's local header for a stored member, then its data.
QByteArray zipMember(const QByteArray& name, const QByteArray& data)
{
    QByteArray header(30, '\0');
    header.replace(0, 4, "PK\x03\x04");
    auto* bytes = reinterpret_cast<uchar*>(header.data());
    qToLittleEndian<quint32>(quint32(data.size()), bytes + 18);
    qToLittleEndian<quint32>(quint32(data.size()), bytes + 22);
    qToLittleEndian<quint16>(quint16(name.size()), bytes + 26);
    return header + name + data;
}

struct DetectionCase {
    const char* name;
    const char* fileName;
    QByteArray head;
    std::optional<TransferFormat> format;
};

void PrintTo(const DetectionCase& c, std::ostream* out)
{
    *out << c.name;
}

class FormatDetectionTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(FormatDetectionTest, FindsTheFormat)
{
    const DetectionCase& c = GetParam();
    EXPECT_EQ(detectTransferFormat(QString::fromUtf8(c.fileName), c.head), c.format);
}

const QByteArray kTellicoXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE tellico PUBLIC \"-//Robby Stephenson/DTD Tellico V11.0//EN\" "
                               "\"http://periapsis.org/tellico/dtd/v11/tellico.dtd\">\n"
                               "<!-- made by hand -->\n<tellico xmlns=\"http://periapsis.org/tellico/\" "
                               "syntaxVersion=\"11\">\n<collection type=\"3\"/></tellico>\n";

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatDetectionTest,
    ::testing::Values(
        DetectionCase{"ImdbRatings", "ratings.csv", "Const,Your Rating,Date Rated,Title,URL\n",
                      TransferFormat::Imdb},
        DetectionCase{"ImdbListAnyCase", "x.txt", "position,CONST,created,title\n1,tt1,2020-01-01,A\n",
                      TransferFormat::Imdb},
        DetectionCase{"LetterboxdWatched", "watched.csv", "Date,Name,Year,Letterboxd URI\n",
                      TransferFormat::Letterboxd},
        DetectionCase{"LetterboxdImportFormat", "films.csv", "Title;Year;imdbID;Rating10\n",
                      TransferFormat::Letterboxd},
        DetectionCase{"GenericCsv", "films.csv", "\xEF\xBB\xBFTitle,Year,IMDb ID,Rating\n",
                      TransferFormat::Csv},
        DetectionCase{"Tsv", "films.tsv", "Название\tГод\n", TransferFormat::Csv},
        DetectionCase{"TellicoXml", "films.xml", kTellicoXml, TransferFormat::Tellico},
        DetectionCase{"OtherXml", "films.xml", "<?xml version=\"1.0\"?>\n<films/>", std::nullopt},
        DetectionCase{"TellicoZip", "films.zip", zipMember("tellico.xml", kTellicoXml),
                      TransferFormat::Tellico},
        DetectionCase{"TellicoZipCoverFirst", "films.zip",
                      zipMember("images/a.png", "png") + zipMember("tellico.xml", kTellicoXml),
                      TransferFormat::Tellico},
        DetectionCase{"TcByName", "films.tc", zipMember("other.bin", "x"), TransferFormat::Tellico},
        DetectionCase{"LetterboxdZip", "letterboxd-me.zip",
                      zipMember("profile.csv", "a\n") + zipMember("watched.csv", "b\n"),
                      TransferFormat::Letterboxd},
        DetectionCase{"OtherZip", "photos.zip", zipMember("a.jpg", "x"), std::nullopt},
        DetectionCase{"Binary", "film.mkv", QByteArray("\x1A\x45\xDF\xA3\0\0", 6), std::nullopt},
        DetectionCase{"Empty", "empty.csv", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatDetectionHeadTest, AHeadCutInsideARowStillGivesTheHeaderFormat)
{
    QByteArray file = "Const,Title,Review\n";
    while (file.size() < kFormatDetectionBytes)
        file += "tt0000001,Сталкер,\"a review\nwith lines\"\n";
    // Cut inside a Cyrillic letter and inside a quoted field.
    const QByteArray head = file.left(kFormatDetectionBytes);
    EXPECT_EQ(detectTransferFormat(QStringLiteral("ratings.csv"), head), TransferFormat::Imdb);
}

} // namespace
