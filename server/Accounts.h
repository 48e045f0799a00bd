#pragma once

#include "ServerRecords.h"

class ServerDatabase;
class ServerStoreShared;

// Registration and the check of a login block.
namespace Accounts {
inline constexpr int kMinPassword = 5;
inline constexpr int kMaxPassword = 20; // what a login block carries
inline constexpr int kMaxNickname = 120;
inline constexpr int kMaxEmail = 80;

RegistrationResult registerAccount(ServerDatabase& db, ServerStoreShared& shared, const QString& nickname,
                                   const QString& password, const QString& email, bool wantsNews,
                                   const QString& peer);
LoginCheck authenticate(ServerDatabase& db, ServerStoreShared& shared, qint32 code, const QString& password,
                        const QString& peer);
bool changePassword(ServerDatabase& db, ServerStoreShared& shared, qint32 code, const QString& newPassword);
bool exists(ServerDatabase& db, qint32 code);
} // namespace Accounts
