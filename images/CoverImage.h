#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A title's cover as the catalogue keeps it: an image the user gives, read by Qt's image readers
// (PNG, JPEG, WebP and whatever else the installed plugins read), scaled down to at most
// kCoverHeight pixels high and stored as a JPEG of at most kMaxCoverBytes, with a thumbnail
// kThumbnailHeight pixels high. A file too large, or an image whose header gives sides too long,
// is refused before its pixels are decoded.

constexpr qint64 kMaxCoverFileBytes = 100LL * 1024 * 1024;
constexpr int kMaxCoverSide = 12000;
constexpr int kCoverHeight = 600;
constexpr int kThumbnailHeight = 96;
constexpr qsizetype kMaxCoverBytes = 250 * 1024;

enum class CoverRefusal { None, Unreadable, FileTooLarge, TooManyPixels };

struct CoverImages {
    QByteArray cover;     // JPEG
    QByteArray thumbnail; // JPEG
    CoverRefusal refusal = CoverRefusal::None;

    bool ok() const { return refusal == CoverRefusal::None; }
};

// The cover and thumbnail made of an image file, or why it is refused.
CoverImages coverFromFile(const QString& path);
// The same for an image's bytes (one dropped from a browser, say).
CoverImages coverFromData(const QByteArray& data);
// The same as an import stores it: false, with nothing set, when the image is refused.
bool coverAndThumbnailOf(const QByteArray& image, QByteArray* cover, QByteArray* thumbnail);
