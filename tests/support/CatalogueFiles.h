#pragma once

// Catalogue files in the states that opening must cope with: full of films, with pages
// overwritten, left unfinished.

#include "store/CatalogueFile.h"
#include "store/CatalogueSchema.h"

#include <QFile>
#include <QRandomGenerator>
#include <QString>

// Adds `count` own films with one copy each to the attached catalogue, in one statement.
inline void fillWithFilms(int count)
{
    // Run unprepared: the block's own colons are not placeholders.
    ExecuteDDL(QStringLiteral("execute block as\n"
                              "declare i integer = 0;\n"
                              "declare t integer;\n"
                              "begin\n"
                              "  while (i < %1) do begin\n"
                              "    t = gen_id(ID_GEN, 1);\n"
                              "    insert into ALL_FILMS (ID, NAME_U) values (:t, 'Film ' || :i);\n"
                              "    insert into FILM_PROPERTIES (ALL_FILMS_ID, FRIEND_ID_LNK, DEVICE_COUNT)\n"
                              "      values (:t, 0, 1);\n"
                              "    i = i + 1;\n"
                              "  end\n"
                              "end")
                   .arg(count)
                   .toUtf8());
}

// Adds `count` titles that no copy names, as the friends' lists leave them, in one statement.
inline void addTitlesWithoutCopies(int count)
{
    ExecuteDDL(
        QStringLiteral("execute block as\n"
                       "declare i integer = 0;\n"
                       "begin\n"
                       "  while (i < %1) do begin\n"
                       "    insert into ALL_FILMS (ID, NAME_U) values (gen_id(ID_GEN, 1), 'Title ' || :i);\n"
                       "    i = i + 1;\n"
                       "  end\n"
                       "end")
            .arg(count)
            .toUtf8());
}

// Overwrites the data pages from `from` to `to` (fractions of their count, in file order) of
// the relation given, or of all the catalogue's own tables for -1, with random bytes, as a
// disk fault or a bad copy would; returns how many pages were overwritten. The file must be
// detached.
inline int overwriteDataPagesOf(const QString& file, int relation, double from, double to)
{
    constexpr qint64 kPageSize = 4096;
    constexpr char kDataPage = 5;
    constexpr int kFirstUserRelation = 128; // below are the engine's own tables
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return 0;
    QList<qint64> dataPages;
    for (qint64 page = 0; page * kPageSize < f.size(); ++page) {
        f.seek(page * kPageSize);
        // Page type at offset 0; a data page's relation, little-endian, at offset 20.
        const QByteArray head = f.read(24);
        if (head.size() < 24 || head[0] != kDataPage)
            continue;
        const int owner = static_cast<uchar>(head[20]) | static_cast<uchar>(head[21]) << 8;
        if (relation < 0 ? owner >= kFirstUserRelation : owner == relation)
            dataPages << page;
    }
    // The small term keeps a third of nine pages three.
    const auto at = [&](double fraction) {
        return static_cast<qsizetype>(static_cast<double>(dataPages.size()) * fraction + 1e-9);
    };
    const qsizetype first = at(from);
    const qsizetype last = at(to);
    QByteArray garbage(kPageSize, '\0');
    for (qsizetype i = first; i < last; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
        garbage[0] = static_cast<char>(0xA5); // never a valid page type
        f.seek(dataPages[i] * kPageSize);
        f.write(garbage);
    }
    return static_cast<int>(last - first);
}

// The middle third of the data pages of all the catalogue's own tables.
inline int overwriteDataPages(const QString& file)
{
    return overwriteDataPagesOf(file, -1, 1.0 / 3, 2.0 / 3);
}

// Overwrites the first page-inventory page with random bytes whose header says the page is
// encrypted, as a fault seen in the field left it; returns false when the file has no such page.
// The file must be detached.
inline bool damagePageInventory(const QString& file)
{
    constexpr char kInventoryPage = 2;
    constexpr char kEncryptedPage = char(0x80); // flag of the page header
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    // The page size is at offset 16 of the header page, little-endian.
    const QByteArray header = f.read(18);
    if (header.size() < 18)
        return false;
    const qint64 pageSize = static_cast<uchar>(header[16]) | static_cast<uchar>(header[17]) << 8;
    // The first inventory page follows the header page.
    if (pageSize < 1024 || !f.seek(pageSize) || f.read(1) != QByteArray(1, kInventoryPage))
        return false;
    QByteArray garbage(pageSize, '\0');
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
    garbage[0] = kInventoryPage;
    garbage[1] = kEncryptedPage;
    return f.seek(pageSize) && f.write(garbage) == pageSize;
}

// Makes the file as a first start killed during its schema leaves it: the first `statements`
// statements of the schema and no seed rows. Leaves it attached.
inline void makeUnfinishedCatalogue(const QString& file, int statements)
{
    CreateBaseFile(file);
    ConnectBase();
    for (int i = 0; i < statements; ++i)
        ExecuteDDL(catalogueSchema().at(i));
}
