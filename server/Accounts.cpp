#include "Accounts.h"

#include "Counters.h"
#include "PasswordHashing.h"
#include "ServerDatabase.h"
#include "ServerError.h"
#include "ServerLog.h"
#include "ServerStore.h"
#include "ServerTransaction.h"

#include <limits>
#include <optional>

namespace {
// Nicknames are compared without regard to case or surrounding blanks.
QString nicknameKey(const QString& nickname)
{
    // " Anna " and "ANNA" both give "anna", so the second is refused as taken. Only the key is
    // folded; the account keeps the nickname as typed.
    return nickname.trimmed().toCaseFolded();
}

QString untilNul(const QString& text)
{
    const qsizetype end = text.indexOf(QChar(0));
    return end < 0 ? text : text.left(end);
}

RegistrationResult refused(const QString& reason)
{
    return {Outcome::Refused, 0, reason};
}

// A warning at most once a minute per key, telling how many were held back since the last.
void limitedLine(ServerStoreShared& shared, const QString& key, QString line)
{
    const std::optional<int> heldBack = shared.logLimiter().take(key, shared.now());
    if (!heldBack)
        return;
    if (*heldBack > 0)
        line += QStringLiteral(" (%1 more like it since the last line)").arg(*heldBack);
    qCWarning(serverLog).noquote() << line;
}

// Each failure gets a line of its own until its account or its address is being slowed down
// (or it is past the first wait of its pair): from then on one line a minute tells of the
// address, and one of the account.
void logFailure(ServerStoreShared& shared, qint32 code, const QString& peer,
                const LoginThrottle::Failure& failure)
{
    if (failure.addressDelayMs > 0)
        limitedLine(shared, QStringLiteral("address %1").arg(peer),
                    QStringLiteral("login failures from %1: %2 at several accounts, its refusals are held "
                                   "back %3 ms (a right password still gets in at once)")
                        .arg(peer)
                        .arg(failure.addressFailures)
                        .arg(failure.addressDelayMs));
    if (failure.accountWaitMs > 0)
        limitedLine(shared, QStringLiteral("account %1").arg(code),
                    QStringLiteral("login failures at account %1: %2 from %3 address(es), every address "
                                   "waits %4 ms")
                        .arg(code)
                        .arg(failure.accountFailures)
                        .arg(failure.accountAddresses)
                        .arg(failure.accountWaitMs));
    if (failure.addressDelayMs > 0 || failure.accountWaitMs > 0)
        return;
    QString line = QStringLiteral("login refused: code %1 from %2, %3 failure(s) in a row")
                       .arg(code)
                       .arg(peer)
                       .arg(failure.failures);
    if (failure.waitMs > 0)
        line += QStringLiteral(", next try in %1 ms").arg(failure.waitMs);
    if (failure.failures <= LoginThrottle::kFreeFailures + 1)
        qCWarning(serverLog).noquote() << line;
    else
        limitedLine(shared, QStringLiteral("pair %1 %2").arg(code).arg(peer), line);
}
} // namespace

RegistrationResult Accounts::registerAccount(ServerDatabase& db, ServerStoreShared& shared,
                                             const QString& typedNickname, const QString& typedPassword,
                                             const QString& typedEmail, bool wantsNews, const QString& peer)
{
    // Texts end at their first 0 unit, as the login block's password does.
    const QString nickname = untilNul(typedNickname);
    const QString password = untilNul(typedPassword);
    const QString email = untilNul(typedEmail);
    const RefusalTexts& texts = shared.options().refusals;
    if (password.size() < kMinPassword)
        return refused(texts.passwordTooShort);
    if (password.size() > kMaxPassword)
        return refused(texts.passwordTooLong);
    if (nickname.trimmed().isEmpty())
        return refused(texts.nicknameEmpty);
    if (nickname.size() > kMaxNickname)
        return refused(texts.nicknameTooLong);
    if (email.size() > kMaxEmail)
        return refused(texts.emailTooLong);
    // Every well-formed attempt counts, a taken nickname included: each costs a hash.
    if (!peer.isEmpty() && !shared.registrations().take(peer, shared.now()))
        return refused(texts.tooManyRegistrations);

    // Hashed before the write lock is taken: Argon2id is slow by design.
    const QByteArray hash = [&] {
        QSemaphoreReleaser slot = shared.acquireHashing();
        return hashPassword(password, shared.options().hashCost);
    }();
    const QString key = nicknameKey(nickname);

    ServerTransaction transaction(db, ServerTransaction::Mode::Write);
    // The code first: it holds registrations one after the other, so the check below sees
    // every nickname committed before (a refusal rolls the code back).
    const qint64 code = Counters::take(db, Counters::kAccountCode);
    if (db.value(QStringLiteral("SELECT code FROM accounts WHERE nickname_key = ?"), {key}).isValid())
        return refused(texts.nicknameTaken);
    if (code <= 0 || code > std::numeric_limits<qint32>::max())
        throw ServerError(QStringLiteral("No unique code is left"));
    db.exec(
        QStringLiteral("INSERT INTO accounts (code, nickname, nickname_key, email, wants_news, password_hash,"
                       " revision, created_ms) VALUES (?, ?, ?, ?, ?, ?, 1, ?)"),
        {qint32(code), nickname, key, email, wantsNews ? 1 : 0, QString::fromLatin1(hash), shared.now()});
    transaction.commit();
    // The password was just hashed: the new account's first requests need not pay for it again.
    CredentialCache& cache = shared.credentials();
    cache.remember(qint32(code), cache.digest(qint32(code), password), 1);
    qCInfo(serverLog).noquote() << QStringLiteral("registered account %1").arg(code);
    return {Outcome::Done, qint32(code), {}};
}

LoginCheck Accounts::authenticate(ServerDatabase& db, ServerStoreShared& shared, qint32 code,
                                  const QString& password, const QString& peer)
{
    LoginThrottle& throttle = shared.throttle();
    if (const LoginThrottle::Wait wait = throttle.waitMs(code, peer, shared.now()); wait.ms > 0) {
        if (wait.account)
            limitedLine(shared, QStringLiteral("account %1").arg(code),
                        QStringLiteral("login of code %1 from %2 not checked: the account waits %3 ms "
                                       "after failures from several addresses")
                            .arg(code)
                            .arg(peer)
                            .arg(wait.ms));
        else
            limitedLine(shared, QStringLiteral("unchecked %1 %2").arg(code).arg(peer),
                        QStringLiteral("login of code %1 from %2 not checked, peer must wait %3 ms")
                            .arg(code)
                            .arg(peer)
                            .arg(wait.ms));
        return {LoginCheck::Result::Throttled, wait.ms};
    }

    QSqlQuery& row =
        db.exec(QStringLiteral("SELECT password_hash, revision FROM accounts WHERE code = ?"), {code});
    const bool known = row.next();
    const QByteArray hash = known ? row.value(0).toString().toLatin1() : QByteArray();
    const qint32 revision = known ? row.value(1).toInt() : 0;
    row.finish();

    CredentialCache& cache = shared.credentials();
    const QByteArray digest = cache.digest(code, password);
    bool verified = known && cache.matches(code, digest, revision);
    if (!verified) {
        // An unknown code costs the same as a wrong password.
        const QByteArray against = known ? hash : shared.decoyHash();
        QSemaphoreReleaser slot = shared.acquireHashing();
        verified = verifyPassword(against, password) && known;
        if (verified)
            cache.remember(code, digest, revision);
    }
    if (verified) {
        throttle.recordSuccess(code, peer);
        return {LoginCheck::Result::Accepted, 0};
    }
    const LoginThrottle::Failure failure = throttle.recordFailure(code, peer, shared.now());
    logFailure(shared, code, peer, failure);
    return {LoginCheck::Result::Rejected, failure.delayMs()};
}

bool Accounts::changePassword(ServerDatabase& db, ServerStoreShared& shared, qint32 code,
                              const QString& newPassword)
{
    // The result does not tell a password of the wrong length from an unknown account: both give
    // false.
    if (newPassword.size() < kMinPassword || newPassword.size() > kMaxPassword)
        return false;
    const QByteArray hash = [&] {
        QSemaphoreReleaser slot = shared.acquireHashing();
        return hashPassword(newPassword, shared.options().hashCost);
    }();
    ServerTransaction transaction(db, ServerTransaction::Mode::Write);
    // Checked inside the transaction that updates, so the answer still holds when the UPDATE runs.
    // Returning here commits nothing.
    if (!exists(db, code))
        return false;
    // The revision is raised within the statement itself, so no value read earlier can overwrite a
    // newer one.
    db.exec(QStringLiteral("UPDATE accounts SET password_hash = ?, revision = revision + 1 WHERE code = ?"),
            {QString::fromLatin1(hash), code});
    transaction.commit();
    // Forgotten after the commit: before it, a login could still verify against the old hash and
    // put the entry back.
    shared.credentials().forget(code);
    qCInfo(serverLog).noquote() << QStringLiteral("password changed for account %1").arg(code);
    return true;
}

bool Accounts::exists(ServerDatabase& db, qint32 code)
{
    // Zero and negative codes are answered without a query, as registerAccount() stores none.
    return code > 0 && db.value(QStringLiteral("SELECT code FROM accounts WHERE code = ?"), {code}).isValid();
}
