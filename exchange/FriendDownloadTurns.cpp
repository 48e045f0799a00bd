#include "FriendDownloadTurns.h"

FriendDownloadTurns& FriendDownloadTurns::of(const QString& file)
{
    static FriendDownloadTurns turns;
    if (turns.m_file != file) {
        turns.m_file = file;
        turns.m_held.clear();
        turns.m_askedInRound.clear();
    }
    return turns;
}

const FriendToDownload* FriendDownloadTurns::choose(const QList<FriendToDownload>& ordered)
{
    QSet<int32_t> confirmed;
    for (const FriendToDownload& f : ordered)
        confirmed.insert(f.code);
    m_held.removeIf([&](const Held& h) { return !confirmed.contains(h.code); });

    auto find = [&](int32_t code) -> const FriendToDownload* {
        for (const FriendToDownload& f : ordered) {
            if (f.code == code)
                return &f;
        }
        return nullptr;
    };
    for (const Held& h : m_held) {
        QSet<int32_t> others = confirmed;
        others.remove(h.code);
        if (h.askedSince.contains(others))
            return find(h.code);
    }
    const auto held = [&](int32_t code) {
        return std::any_of(m_held.begin(), m_held.end(), [&](const Held& h) { return h.code == code; });
    };
    const auto next = [&]() -> const FriendToDownload* {
        for (const FriendToDownload& f : ordered) {
            if (!held(f.code) && (f.lastId > 0 || !m_askedInRound.contains(f.code)))
                return &f;
        }
        return nullptr;
    };
    if (const FriendToDownload* f = next())
        return f;
    // Each was asked in this round: the next one starts.
    if (!m_askedInRound.isEmpty()) {
        m_askedInRound.clear();
        if (const FriendToDownload* f = next())
            return f;
    }
    // Every friend is held: the one that failed longest ago.
    return m_held.isEmpty() ? nullptr : find(m_held.first().code);
}

void FriendDownloadTurns::asked(int32_t code, bool failed)
{
    for (Held& h : m_held) {
        if (h.code != code)
            h.askedSince.insert(code);
    }
    m_held.removeIf([&](const Held& h) { return h.code == code; });
    m_askedInRound.insert(code);
    if (failed)
        m_held.append(Held{code, {}});
}
