#pragma once

#include "core/TransferRecord.h"

#include <QString>

#include <ostream>

// Readable failure output for the transfer tests' values.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const SkippedRow& row, std::ostream* out)
{
    *out << row.source.toStdString() << ':' << row.line << ": " << row.reason.toStdString();
}

inline void PrintTo(const TransferRecord& r, std::ostream* out)
{
    const auto list = [](const QStringList& names) { return names.join(u'|').toStdString(); };
    const auto code = [](const std::optional<int16_t>& value) {
        return value ? std::to_string(*value) : std::string("-");
    };
    *out << "{" << r.source.toStdString() << ':' << r.line << " title=" << r.title.toStdString()
         << " year=" << r.year << " original=" << r.originalTitle.toStdString() << " imdb=" << r.imdbNumber
         << " rating=" << r.rating << " seen=" << (r.seen ? (*r.seen ? "yes" : "no") : "-")
         << " review=" << r.review.toStdString() << " plot=" << r.plot.toStdString()
         << " runtime=" << r.runtimeMinutes << " directors=" << list(r.directors) << " cast=" << list(r.cast)
         << " writers=" << list(r.writers) << " genres=" << list(r.genres)
         << " countries=" << list(r.countries) << " cover=" << r.cover.size()
         << "B filmType=" << code(r.filmType) << " quality=" << code(r.quality)
         << " media=" << code(r.mediaCount) << " access=" << code(r.accessRights)
         << " marker=" << code(r.marker) << " folder=" << list(r.folderPath)
         << " added=" << r.dateAdded.toString(Qt::ISODate).toStdString()
         << " watched=" << r.dateWatched.toString(Qt::ISODate).toStdString()
         << " borrower=" << r.borrower.toStdString()
         << " lent=" << r.lentOn.toString(Qt::ISODate).toStdString()
         << " due=" << r.dueOn.toString(Qt::ISODate).toStdString() << "}";
}
