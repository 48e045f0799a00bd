#include "transfer/ZipArchive.h"
#include "transfer/TransferRefusal.h"
#include "transfer/ZipWriter.h"

#include "core/ReplaceableTexts.h"

#include "ReaderExpectations.h"
#include "TransferPrinters.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Members = QList<QPair<QString, QByteArray>>;

// Text that packs about as well as a real export does.
QByteArray textOf(qsizetype size)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (quint32 i = 0; bytes.size() < size; ++i)
        bytes += QByteArray::number(i * 2654435761u) + (i % 7 == 0 ? '\n' : ',');
    bytes.truncate(size);
    return bytes;
}

qsizetype headerAt(const QByteArray& zip, const char* signature, qsizetype from = 0)
{
    return zip.indexOf(QByteArray(signature, 4), from);
}

// Rewrites the unpacked size of the archive's first member in both of its headers, as a
// crafted archive would declare it.
QByteArray withDeclaredSize(QByteArray zip, quint32 size)
{
    const qsizetype local = headerAt(zip, "PK\x03\x04");
    const qsizetype central = headerAt(zip, "PK\x01\x02");
    if (local < 0 || central < 0)
        return {};
    qToLittleEndian(size, zip.data() + local + 22);
    qToLittleEndian(size, zip.data() + central + 24);
    return zip;
}

QString readAll(const QByteArray& zip, const ZipLimits& limits = {})
{
    ZipArchive archive = ZipArchive::fromBytes(zip, QStringLiteral("export.zip"), limits);
    for (const QString& name : archive.names())
        archive.read(name);
    return {};
}

} // namespace

TEST(ZipArchiveTest, MembersAreFoundByNameAndReadWhole)
{
    const QByteArray large = textOf(300 * 1024);
    const Members members{{QStringLiteral("watched.csv"), QByteArray("Date,Name,Year\n")},
                          {QStringLiteral("images/кадр.jpg"), large},
                          {QStringLiteral("../../outside.txt"), QByteArray("just a name")},
                          {QStringLiteral("empty.csv"), QByteArray()}};
    const QByteArray zip = zipArchiveOf(members);
    ASSERT_TRUE(ZipArchive::looksLikeZip(zip));

    ZipArchive archive = ZipArchive::fromBytes(zip, QStringLiteral("export.zip"));
    EXPECT_EQ(archive.names(),
              (QStringList{QStringLiteral("watched.csv"), QStringLiteral("images/кадр.jpg"),
                           QStringLiteral("../../outside.txt"), QStringLiteral("empty.csv")}));
    for (const auto& [name, bytes] : members) {
        EXPECT_TRUE(archive.contains(name)) << name.toStdString();
        EXPECT_EQ(archive.read(name), bytes) << name.toStdString();
    }
    EXPECT_FALSE(archive.contains(QStringLiteral("outside.txt")));
    EXPECT_EQ(refusalOf([&] { archive.read(QStringLiteral("ratings.csv")); }),
              formatText(Txt(TextId::ErrImportZipNoMember),
                         {QStringLiteral("export.zip"), QStringLiteral("ratings.csv")}));

    // The same archive from a file on disk.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(zip);
    file.close();
    ZipArchive onDisk = ZipArchive::fromFile(path);
    EXPECT_EQ(onDisk.read(QStringLiteral("images/кадр.jpg")), large);
}

TEST(ZipArchiveTest, DangerousOrDamagedArchivesAreRefusedWithTheirReason)
{
    const QString source = QStringLiteral("export.zip");
    const QByteArray normal = zipArchiveOf({{QStringLiteral("diary.csv"), textOf(100 * 1024)}});
    ASSERT_FALSE(normal.isEmpty());
    QByteArray flipped = normal;
    flipped[headerAt(normal, "PK\x03\x04") + 30 + 9 + 200] ^= 0x55; // inside the deflated data

    const qsizetype megabyte = 1024 * 1024;
    ZipLimits small;
    small.memberBytes = megabyte;
    const QByteArray overSmall = zipArchiveOf({{QStringLiteral("diary.csv"), textOf(megabyte * 3 / 2)}});
    ZipLimits roomy;
    roomy.totalBytes = 2 * megabyte;
    const QByteArray twoOfMany = zipArchiveOf({{QStringLiteral("a.csv"), textOf(megabyte * 3 / 2)},
                                               {QStringLiteral("b.csv"), textOf(megabyte * 3 / 2)}});

    const QString damaged = formatText(Txt(TextId::ErrImportZipDamaged), {source});
    const struct {
        const char* name;
        QByteArray zip;
        ZipLimits limits;
        QString message;
    } cases[] = {
        {"a member declared over 200 MB",
         withDeclaredSize(normal, 300u * 1024 * 1024),
         {},
         formatText(Txt(TextId::ErrImportZipMemberTooLarge),
                    {QStringLiteral("diary.csv"), source, QStringLiteral("200")})},
        {"a member over a smaller cap", overSmall, small,
         formatText(Txt(TextId::ErrImportZipMemberTooLarge),
                    {QStringLiteral("diary.csv"), source, QStringLiteral("1")})},
        {"members adding up over the total", twoOfMany, roomy,
         formatText(Txt(TextId::ErrImportZipTooLarge), {source, QStringLiteral("2")})},
        {"a member that holds more than it declares", withDeclaredSize(normal, 1000), {}, damaged},
        {"deflated data damaged", flipped, {}, damaged},
        {"an archive cut short", normal.first(normal.size() / 2), {}, damaged},
        {"a local header and nothing else", QByteArray("PK\x03\x04 not really", 15), {}, damaged},
        {"no bytes at all", QByteArray(), {}, damaged},
        {"a text file", QByteArray("Date,Name,Year\n2024-01-01,Solaris,1972\n"), {}, damaged},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusalOf([&] { readAll(c.zip, c.limits); }), c.message) << c.name;
}

TEST(ZipArchiveTest, ABombIsRefusedBeforeItIsInflated)
{
    // 8 MB of one byte packs to a few kilobytes: far past what text or images pack to.
    const QByteArray zip = zipArchiveOf({{QStringLiteral("watched.csv"), QByteArray(8 * 1024 * 1024, ' ')}});
    ASSERT_LT(zip.size(), 64 * 1024);
    const QString message = refusalOf([&] { ZipArchive::fromBytes(zip, QStringLiteral("export.zip")); });
    const QString pattern = Txt(TextId::ErrImportZipBomb);
    const QString expectedStart = pattern.left(pattern.indexOf(u'%'));
    EXPECT_TRUE(message.startsWith(expectedStart)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("watched.csv"))) << message.toStdString();

    // Under the floor a member may pack as well as it likes.
    const QByteArray blank = zipArchiveOf({{QStringLiteral("watched.csv"), QByteArray(512 * 1024, ' ')}});
    ZipArchive archive = ZipArchive::fromBytes(blank, QStringLiteral("export.zip"));
    EXPECT_EQ(archive.read(QStringLiteral("watched.csv")).size(), 512 * 1024);
}
