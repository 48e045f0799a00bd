#include "messaging/ContactListRecords.h"
#include "messaging/MessagingError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// A contact-list reply from a peer, as the fetch reads it: refused when shorter than its head
// or longer than its most entries, else only whole entries, nicknames that fit the catalogue's column and
// hold no half of a surrogate pair.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool bad =
        reply.size() < TMM_GetContactList::kSize ||
        (reply.size() - TMM_GetContactList::kSize) / TContactEntry::kSize > TMM_GetContactList::kMaxEntries;
    QList<TContactEntry> entries;
    try {
        entries = TMM_GetContactList::decodeReply(reply);
    } catch (const MessagingError&) {
        if (!bad)
            std::abort();
        return 0;
    }
    if (bad)
        std::abort();
    const qsizetype expected = (reply.size() - TMM_GetContactList::kSize) / TContactEntry::kSize;
    if (entries.size() != expected)
        std::abort();
    for (const TContactEntry& entry : entries) {
        if (entry.nickName.size() > TContactEntry::kMaxNickNameUnits)
            std::abort();
        for (qsizetype i = 0; i < entry.nickName.size(); ++i) {
            const QChar c = entry.nickName.at(i);
            if (c.isLowSurrogate() || (c.isHighSurrogate() && (i + 1 == entry.nickName.size() ||
                                                               !entry.nickName.at(++i).isLowSurrogate())))
                std::abort();
        }
        (void)friendStateForServerStatus(entry.status);
    }
    return 0;
}
