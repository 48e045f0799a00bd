#include "ImdbBenchFile.h"

#include <QString>
#include <QStringList>

namespace {

const QStringList kGenres{u"Drama"_qs,   u"Comedy"_qs, u"Thriller"_qs,  u"Romance"_qs,   u"Action"_qs,
                          u"Crime"_qs,   u"Horror"_qs, u"Adventure"_qs, u"Mystery"_qs,   u"Family"_qs,
                          u"Fantasy"_qs, u"Sci-Fi"_qs, u"Animation"_qs, u"Biography"_qs, u"History"_qs,
                          u"Music"_qs,   u"War"_qs,    u"Western"_qs,   u"Sport"_qs,     u"Documentary"_qs};

} // namespace

QByteArray imdbRatingsFile(int count)
{
    QByteArray file = "Const,Your Rating,Date Rated,Title,Original Title,URL,Title Type,IMDb Rating,"
                      "Runtime (mins),Year,Genres,Num Votes,Release Date,Directors\n";
    file.reserve(count * 200);
    for (int i = 0; i < count; ++i) {
        QStringList genres{kGenres[i % 20], kGenres[(i / 20) % 20]};
        if (i % 3 == 0)
            genres << kGenres[(i + 7) % 20];
        genres.removeDuplicates();
        const QString tt = u"tt%1"_qs.arg(100000 + i, 7, 10, QLatin1Char('0'));
        file += u"%1,%2,2020-01-01,Imported film number %3 of the ratings,,https://www.imdb.com/title/%1/,"
                "Movie,7.1,%4,%5,\"%6\",1000,%5-01-01,Director %7\n"_qs.arg(tt)
                    .arg(1 + i % 10)
                    .arg(i)
                    .arg(70 + i % 120)
                    .arg(1920 + i % 100)
                    .arg(genres.join(u", "_qs))
                    .arg(i % 20000)
                    .toUtf8();
    }
    return file;
}
