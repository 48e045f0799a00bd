#pragma once

#include <QList>
#include <QPixmap>

// The folder tree's pictures, drawn in code like the grids' pictures.
namespace FolderPictures {
// Eight 16 by 16 folder kinds: 0 a plain folder, 1 a blue box, 2 a green box, 3 a stack of
// coloured sheets, 4 a disc, 5 a star, 6 two people, 7 a computer.
const QList<QPixmap>& folders();
// The toolbar's three, 16 by 16: 0 add a folder, 1 add a folder of a kind, 2 delete a folder.
const QList<QPixmap>& toolbar();
} // namespace FolderPictures
