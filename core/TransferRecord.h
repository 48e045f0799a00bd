#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// One film as another program or a spreadsheet holds it: a title's fields and, where the
// source has them, one copy's. Files are read into these and written from them; the store
// matches them with its titles. A field left empty (0, empty, nullopt) is not known.
struct TransferRecord {
    int line = 0;   // where the row starts in its file, from 1; 0 when it has no line
    QString source; // the file (or the archive's member) the row comes from

    // The title.
    QString title;
    int year = 0;
    QString originalTitle;
    int32_t imdbNumber = 0; // tt0079944 is 79944
    int rating = 0;         // 1 to 10
    std::optional<bool> seen;
    QString review;
    QString plot;
    int runtimeMinutes = 0;
    QStringList directors;
    QStringList cast; // in billing order
    QStringList writers;
    QStringList genres;
    QStringList countries;
    QByteArray cover; // the image file's bytes, as found

    // The copy.
    std::optional<int16_t> filmType; // the medium: an index of the film-type code table
    std::optional<int16_t> quality;
    std::optional<int16_t> mediaCount;
    std::optional<int16_t> accessRights;
    std::optional<int16_t> marker;
    QStringList folderPath; // from the top folder down; empty: no folder
    QDateTime dateAdded;
    QDateTime dateWatched;
    QString borrower; // lent to, by name
    QDate lentOn;
    QDate dueOn;

    friend bool operator==(const TransferRecord&, const TransferRecord&) = default;
};

// A row of a file that could not be used, and why, in the user's language.
struct SkippedRow {
    QString source;
    int line = 0;
    QString reason;

    friend bool operator==(const SkippedRow&, const SkippedRow&) = default;
};

// What a file gave: the rows taken and the rows skipped, in the file's order.
struct TransferBatch {
    QList<TransferRecord> records;
    QList<SkippedRow> skipped;
};
