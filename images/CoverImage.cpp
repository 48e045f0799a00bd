#include "CoverImage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

namespace {

// Enough for the largest image taken, decoded whole as 32-bit pixels.
constexpr int kAllocationLimitMb = int((qint64(kMaxCoverSide) * kMaxCoverSide * 4) / (1024 * 1024)) + 1;

QByteArray jpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(true);
    if (!writer.write(image))
        return {};
    return bytes;
}

// JPEG has no transparency: transparent parts become white, as on a page.
QImage opaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

QImage scaledToHeight(const QImage& image, int height)
{
    if (image.height() <= height)
        return image;
    return image.scaledToHeight(height, Qt::SmoothTransformation);
}

// The best quality that fits the limit; a picture that does not fit even so is made smaller.
QByteArray coverJpeg(QImage image)
{
    for (;;) {
        for (const int quality : {90, 80, 70, 60, 50, 40}) {
            QByteArray bytes = jpeg(image, quality);
            if (bytes.isEmpty())
                return {};
            if (bytes.size() <= kMaxCoverBytes)
                return bytes;
        }
        if (image.width() < 16 || image.height() < 16)
            return {};
        image = image.scaled(image.width() * 3 / 4, image.height() * 3 / 4, Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
}

CoverImages fromReader(QImageReader& reader)
{
    CoverImages result;
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty()) {
        result.refusal = CoverRefusal::Unreadable;
        return result;
    }
    if (size.width() > kMaxCoverSide || size.height() > kMaxCoverSide) {
        result.refusal = CoverRefusal::TooManyPixels;
        return result;
    }
    // Readers that can (JPEG) decode straight at the size wanted.
    if (size.height() > kCoverHeight && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(size.scaled(size.width(), kCoverHeight, Qt::KeepAspectRatio));
    const QImage decoded = reader.read();
    if (decoded.isNull()) {
        result.refusal = CoverRefusal::Unreadable;
        return result;
    }
    const QImage cover = opaque(scaledToHeight(decoded, kCoverHeight));
    result.cover = coverJpeg(cover);
    result.thumbnail = jpeg(scaledToHeight(cover, kThumbnailHeight), 85);
    if (result.cover.isEmpty() || result.thumbnail.isEmpty()) {
        result = {};
        result.refusal = CoverRefusal::Unreadable;
    }
    return result;
}

} // namespace

CoverImages coverFromFile(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return {{}, {}, CoverRefusal::Unreadable};
    if (file.size() >= kMaxCoverFileBytes)
        return {{}, {}, CoverRefusal::FileTooLarge};
    QImageReader reader(path);
    // The contents decide, not the name's ending.
    reader.setDecideFormatFromContent(true);
    return fromReader(reader);
}

CoverImages coverFromData(const QByteArray& data)
{
    if (data.size() >= kMaxCoverFileBytes)
        return {{}, {}, CoverRefusal::FileTooLarge};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return fromReader(reader);
}

bool coverAndThumbnailOf(const QByteArray& image, QByteArray* cover, QByteArray* thumbnail)
{
    CoverImages made = coverFromData(image);
    if (!made.ok())
        return false;
    *cover = std::move(made.cover);
    *thumbnail = std::move(made.thumbnail);
    return true;
}
