#include "messaging/ContactListRecords.h"
#include "messaging/FriendFilmsRecords.h"
#include "messaging/MessagingError.h"
#include "messaging/OwnListRecords.h"
#include "messaging/RegistrationRecords.h"
#include "messaging/ServerStatusRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// What an accepted upload takes never claims more than the payload held.
void checkUpload(const QByteArray& payload)
{
    const OwnListBatch batch = decodeOwnListBatch(payload);
    qint64 least = TOwnListHeader::kSize + qint64(batch.films.properties.size()) * TPropertiesSend::kSize;
    for (const TFilmSend& film : batch.films.films) {
        require(film.name.size() <= TFilmSend::kNameUnits && film.review.size() <= kMaxReviewBytes / 2);
        least += TFilmSend::kSize + 2 * qint64(film.review.size());
    }
    require(least <= payload.size());
}

} // namespace

// A request from a client, as the server decodes it. The first byte picks the request: 1
// registration, 2 to 4 the contact requests, 5 an upload, 6 friends' films, 7 status; the rest
// is the payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray payload(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    try {
        switch (data[0] % 8) {
        case 1:
            TRegistrationRequest::decode(payload);
            require(payload.size() == TRegistrationRequest::kSize);
            break;
        case 2:
        case 3:
        case 4:
            TMM_GetContactList::decode(payload);
            require(payload.size() == TMM_GetContactList::kSize);
            break;
        case 5:
            checkUpload(payload);
            break;
        case 6: {
            const TFriendFilmsHeader header = TFriendFilmsHeader::decodeRequest(payload);
            require(payload.size() == TFriendFilmsHeader::kSize && header.propertyCount >= 0 &&
                    header.filmCount >= 0);
            break;
        }
        case 7:
            TServerStatus::decode(payload);
            require(payload.size() == TServerStatus::kSize);
            break;
        default:
            break;
        }
    } catch (const MessagingError& error) {
        require(error.kind() == MessagingErrorKind::BadPayload);
    }
    return 0;
}
