#pragma once

#include <QByteArray>

// An IMDb ratings export of `count` films, tt0100000 on: the link, the rating, the title, the
// year, the runtime, two or three genres and a director out of 20,000.
QByteArray imdbRatingsFile(int count);
