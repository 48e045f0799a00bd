#include "images/CoverImage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, 128));
    return image;
}

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return image;
}

QImage decoded(const QByteArray& jpeg)
{
    return QImage::fromData(jpeg, "JPEG");
}

QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + data;
    out += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
    return out + crc;
}

// A PNG whose header says it is width × height, with one small compressed row stream after it:
// what a decompression bomb looks like before it is decoded.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // truecolour
    QByteArray zeros(4096, '\0');
    QByteArray packed(int(compressBound(uLong(zeros.size()))), '\0');
    uLongf packedSize = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(zeros.constData()), uLong(zeros.size()));
    packed.resize(int(packedSize));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
           chunk("IEND", {});
}

} // namespace

TEST(CoverImageTest, ImagesAreScaledToTheCoverHeightAndGetAThumbnail)
{
    const bool webp = QImageWriter::supportedImageFormats().contains("webp");
    const struct {
        const char* format;
        QSize size;
        QSize cover;
    } cases[] = {
        {"PNG", {800, 1200}, {400, 600}},   {"JPEG", {300, 200}, {300, 200}}, // never enlarged
        {"JPEG", {2000, 3000}, {400, 600}}, {"WEBP", {100, 150}, {100, 150}},
        {"PNG", {90, 60}, {90, 60}}, // lower than a thumbnail: kept as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.size.width()) + "x" +
                     std::to_string(c.size.height()));
        if (QByteArray(c.format) == "WEBP" && !webp) {
            ADD_FAILURE() << "no WebP plugin: qt6-image-formats-plugins is missing";
            continue;
        }
        const CoverImages images =
            coverFromData(encoded(gradient(c.size.width(), c.size.height()), c.format));
        ASSERT_TRUE(images.ok());
        EXPECT_EQ(decoded(images.cover).size(), c.cover);
        EXPECT_LE(images.cover.size(), kMaxCoverBytes);
        const QImage thumbnail = decoded(images.thumbnail);
        EXPECT_EQ(thumbnail.height(), std::min(kThumbnailHeight, c.cover.height()));
        EXPECT_NEAR(double(thumbnail.width()) / thumbnail.height(), double(c.size.width()) / c.size.height(),
                    0.05);
    }
}

TEST(CoverImageTest, ACoverThatWouldBeLargerIsMadeToFit)
{
    // Noise does not compress: at 600 px high and 4,000 wide no quality fits at full size.
    const CoverImages images = coverFromData(encoded(noise(4000, 600), "PNG"));
    ASSERT_TRUE(images.ok());
    EXPECT_LE(images.cover.size(), kMaxCoverBytes);
    EXPECT_LE(decoded(images.cover).height(), kCoverHeight);
    EXPECT_GT(decoded(images.cover).height(), 100);
}

TEST(CoverImageTest, TransparencyBecomesWhite)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const CoverImages images = coverFromData(encoded(image, "PNG"));
    ASSERT_TRUE(images.ok());
    const QColor corner = decoded(images.cover).pixelColor(0, 0);
    EXPECT_GT(corner.lightness(), 245);
}

TEST(CoverImageTest, WhatCannotBeACoverIsRefusedBeforeItIsDecoded)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const struct {
        QByteArray bytes;
        CoverRefusal refusal;
    } cases[] = {
        {QByteArray("just some text, not a picture\n"), CoverRefusal::Unreadable},
        {QByteArray(), CoverRefusal::Unreadable},
        {encoded(gradient(64, 64), "PNG").left(60), CoverRefusal::Unreadable}, // cut short
        {pngHeaderOnly(20000, 20000), CoverRefusal::TooManyPixels},
        {pngHeaderOnly(kMaxCoverSide + 1, 10), CoverRefusal::TooManyPixels},
        {pngHeaderOnly(10, kMaxCoverSide + 1), CoverRefusal::TooManyPixels},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(coverFromData(c.bytes).refusal, c.refusal);
        const CoverImages fromFile = coverFromFile(write(QStringLiteral("case%1.png").arg(n++), c.bytes));
        EXPECT_EQ(fromFile.refusal, c.refusal);
        EXPECT_TRUE(fromFile.cover.isEmpty());
        EXPECT_TRUE(fromFile.thumbnail.isEmpty());
    }
    EXPECT_EQ(coverFromFile(dir.filePath(u"missing.png"_qs)).refusal, CoverRefusal::Unreadable);

    // A file of 100 MB, a real picture at its start: refused by its size alone (the file is
    // sparse, so it costs no disk).
    QFile large(dir.filePath(u"large.png"_qs));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    large.write(encoded(gradient(64, 64), "PNG"));
    ASSERT_TRUE(large.resize(kMaxCoverFileBytes));
    large.close();
    EXPECT_EQ(coverFromFile(large.fileName()).refusal, CoverRefusal::FileTooLarge);
}
