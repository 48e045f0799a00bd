#pragma once

#include <QString>

#include <optional>

// The kinds of file films come in from and go out to.
enum class TransferFormat { Imdb, Letterboxd, Tellico, Csv };

// The format's name as the command line and the settings spell it: imdb, letterboxd, tellico, csv.
QString transferFormatName(TransferFormat format);
// The format of a name as above, in any letter case; nullopt for another name.
std::optional<TransferFormat> transferFormatNamed(const QString& name);
