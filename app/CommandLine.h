#pragma once

#include <QString>
#include <QStringList>

// The catalogue file named on the program's command line (as a desktop's file manager passes
// it: a path, or a file: URL), made absolute; empty when none is named. Options (arguments
// that start with "-") are passed over; the first argument is the program itself.
QString catalogueFromArguments(const QStringList& arguments);
