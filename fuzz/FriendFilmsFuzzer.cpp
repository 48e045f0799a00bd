#include "messaging/FriendFilmsRecords.h"
#include "messaging/MessagingError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// A friends' films reply from a peer, as the download worker decodes it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const FriendFilmsPart part = decodeFriendFilmsReply(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        // What is taken never claims more than the reply held.
        const qint64 least = 80 + qint64(part.copies.size()) * 296 + qint64(part.titles.size()) * 628;
        if (least > qint64(size))
            std::abort();
        for (const TFilm& title : part.titles) {
            if (title.name.size() > 301 || title.review.size() > kMaxReviewBytes / 2)
                std::abort();
        }
    } catch (const MessagingError&) {
    }
    return 0;
}
