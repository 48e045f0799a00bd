#pragma once

#include <QList>
#include <QPixmap>

// The pictures the film grids show, drawn in code so that they stay crisp at any scale.
namespace GridPictures {
// Eleven strips of ten 16-pixel stars, 160 by 16: strip k has the first k highlighted.
const QList<QPixmap>& ratingStrips();
// One picture per code of a combo box column, 16 high.
const QList<QPixmap>& filmTypes();    // 27 wide: DVD, CD, File, VHS
const QList<QPixmap>& qualities();    // 16 wide, five
const QList<QPixmap>& accessRights(); // three
const QList<QPixmap>& markers();      // three
const QList<QPixmap>& seenFlags();    // two
// The buttons: 0 description, 1 delete, 2 edit.
const QList<QPixmap>& buttons();
// The row-number column's header.
const QPixmap& rowNumberHeader();
} // namespace GridPictures
