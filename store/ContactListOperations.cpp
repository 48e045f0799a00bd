#include "ContactListOperations.h"

#include "CatalogueDatabase.h"
#include "FilmListChanges.h"
#include "FriendFilmsRemoval.h"
#include "TransactionGuard.h"

QList<int32_t> ReadFriendCodesInState(int16_t state)
{
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select * from FRIEND_TABLE where FRIEND_ID<>0 AND ADDED=:val1"));
    q.bind(0, state);
    q.open();
    QList<int32_t> codes;
    while (!q.eof()) {
        codes.append(q.field(QStringLiteral("FRIEND_ID")).toInt());
        q.next();
    }
    q.close();
    commit.commit();
    return codes;
}

bool MoveFriendState(int32_t code, int16_t from, int16_t to)
{
    noteFilmListChange();
    if (code == 0)
        return false;
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("select ADDED from FRIEND_TABLE where FRIEND_ID=:val1"));
    q.bind(0, code);
    q.open();
    const bool inState = !q.eof() && q.field(QStringLiteral("ADDED")).toInt() == from;
    q.close();
    if (inState) {
        // An ended friendship and its films leave together or not at all.
        ScopedRollback whole(c.transaction);
        q.setSql(
            QStringLiteral("UPDATE FRIEND_TABLE  SET ADDED=:val1 where FRIEND_ID=:val2 AND ADDED=:val3"));
        q.bind(0, to);
        q.bind(1, code);
        q.bind(2, from);
        q.execute();
        q.close();
        if (to == FriendState::kDeleted)
            removeFriendFilms(code);
        whole.commit();
    }
    commit.commit();
    return inState;
}

std::optional<int16_t> ReadFriendState(int32_t code)
{
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("Select * from Friend_Table Where FRIEND_ID=:Val1"));
    q.bind(0, code);
    q.open();
    // Empty means there is no row for the code, which differs from state 0, a pending addition.
    std::optional<int16_t> state;
    if (!q.eof())
        state = static_cast<int16_t>(q.field(QStringLiteral("ADDED")).toInt());
    q.close();
    commit.commit();
    return state;
}

void ApplyContactEntry(int32_t code, const QString& nickName, int16_t mappedState)
{
    noteFilmListChange();
    // 0 is the user's own row; no account has a code below it.
    if (code <= 0)
        return;
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    q.setSql(QStringLiteral("Select ADDED, NICNAME_U from Friend_Table Where FRIEND_ID=:Val1"));
    q.bind(0, code);
    q.open();
    std::optional<int16_t> state;
    QString storedNick;
    if (!q.eof()) {
        state = static_cast<int16_t>(q.field(0).toInt());
        storedNick = q.field(1).toString();
    }
    q.close();
    const bool nickOnly =
        state && (*state == FriendState::kAdditionPending || *state == FriendState::kDeletionPending ||
                  mappedState == FriendState::kAdditionPending);
    // A row that holds the reply already is left unwritten, so that nothing reads as changed;
    // an ended friendship is applied again while it still has films (an earlier version kept them).
    if (state && storedNick == nickName &&
        (nickOnly ||
         (*state == mappedState && (mappedState != FriendState::kDeleted || !hasFriendFilms(code))))) {
        commit.commit();
        return;
    }
    if (!state) {
        q.setSql(
            QStringLiteral("Insert into Friend_Table(FRIEND_ID,NICNAME_U,Added) VALUES(:Val1,:Val2,:val3)"));
        q.bind(0, code);
        q.bind(1, nickName);
        q.bind(2, mappedState);
        q.execute();
        q.close();
    } else if (nickOnly) {
        q.setSql(QStringLiteral("update Friend_Table set NICNAME_U=:Val1 where FRIEND_ID=:Val2"));
        q.bind(0, nickName);
        q.bind(1, code);
        q.execute();
        q.close();
    } else {
        // An ended friendship and its films leave together or not at all.
        ScopedRollback whole(c.transaction);
        q.setSql(
            QStringLiteral("update Friend_Table set NICNAME_U=:Val1, Added=:val2 where FRIEND_ID=:Val3"));
        q.bind(0, nickName);
        q.bind(1, mappedState);
        q.bind(2, code);
        q.execute();
        q.close();
        // Also for a friend ended already: films an earlier version kept leave as well.
        if (mappedState == FriendState::kDeleted)
            removeFriendFilms(code);
        whole.commit();
    }
    commit.commit();
}

QList<TFriend> ReadFriendRequests()
{
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    ScopedCommit commit(c.transaction);
    // The 5 is FriendState::kRequested written into the SQL text, so the two have to change
    // together.
    q.setSql(QStringLiteral("select * from FRIEND_TABLE where FRIEND_ID<>0 AND ADDED=5"));
    q.open();
    QList<TFriend> requests;
    while (!q.eof()) {
        TFriend f;
        f.code = q.field(QStringLiteral("FRIEND_ID")).toInt();
        f.nickName = q.field(QStringLiteral("NICNAME_U")).toString();
        requests.append(f);
        q.next();
    }
    q.close();
    commit.commit();
    return requests;
}
