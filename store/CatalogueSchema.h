#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The statements that make a new catalogue file, in the order of creation.
const QList<QByteArray>& catalogueSchema();

// The web addresses of the two archives every new catalogue knows.
inline const QString kProductUrl = QStringLiteral("https://reelbook.tallowmere.org/");
inline const QString kImdbUrl = QStringLiteral("https://www.imdb.com/");

// The schema version this program writes and expects.
inline constexpr int kCatalogueVersion = 1;
