#pragma once

#include <QIcon>
#include <QList>

// The program's icon, drawn from its SVG at the sizes the desktop asks for.
QIcon programIcon();
// The sizes programIcon() holds, in pixels, smallest first.
QList<int> programIconSizes();
