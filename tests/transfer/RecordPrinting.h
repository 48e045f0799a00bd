#pragma once

#include "core/TransferRecord.h"

#include <ostream>

// Records in test failures, field by field.
inline void PrintTo(const TransferRecord& r, std::ostream* out)
{
    const auto date = [](const QDateTime& moment) { return moment.toString(Qt::ISODate).toStdString(); };
    const auto code = [](const auto& value) { return value ? std::to_string(*value) : std::string("-"); };
    *out << "{" << r.source.toStdString() << ":" << r.line << " title=" << r.title.toStdString()
         << " year=" << r.year << " original=" << r.originalTitle.toStdString() << " imdb=" << r.imdbNumber
         << " rating=" << r.rating << " seen=" << (r.seen ? (*r.seen ? "yes" : "no") : "-")
         << " review=" << r.review.toStdString() << " plot=" << r.plot.toStdString()
         << " runtime=" << r.runtimeMinutes << " directors=" << r.directors.join(u'|').toStdString()
         << " cast=" << r.cast.join(u'|').toStdString() << " writers=" << r.writers.join(u'|').toStdString()
         << " genres=" << r.genres.join(u'|').toStdString()
         << " countries=" << r.countries.join(u'|').toStdString() << " cover=" << r.cover.size()
         << " medium=" << code(r.filmType) << " quality=" << code(r.quality)
         << " count=" << code(r.mediaCount) << " access=" << code(r.accessRights)
         << " marker=" << code(r.marker) << " folder=" << r.folderPath.join(u'|').toStdString()
         << " added=" << date(r.dateAdded) << " watched=" << date(r.dateWatched)
         << " borrower=" << r.borrower.toStdString()
         << " lent=" << r.lentOn.toString(Qt::ISODate).toStdString()
         << " due=" << r.dueOn.toString(Qt::ISODate).toStdString() << "}";
}
