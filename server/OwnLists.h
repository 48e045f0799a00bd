#pragma once

#include "ServerRecords.h"
#include "core/Records.h"

class ServerDatabase;

// The users' own lists as their uploads leave them.
namespace OwnLists {
inline constexpr int kMaxName = 300;
inline constexpr int kMaxReview = 4000;

// Whether friends may see a copy: present, and open to everyone or to friends.
bool shownToFriends(qint16 status, qint16 accessRights);

// Stores a batch in one transaction: each title and copy under the server identifier it got when
// first stored (same user, same catalogue ID: the same row), every copy with the next change
// number. A batch that breaks the records' limits is refused whole. A copy's owner, folder and
// borrower belong to the uploader's catalogue and are not kept.
UploadResult storeBatch(ServerDatabase& db, qint32 user, const QList<TFilm>& titles,
                        const QList<TFilmProperties>& copies);
} // namespace OwnLists
