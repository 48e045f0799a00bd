#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A catalogue whose server account went with a Save As copy keeps a note of it in its stored
// variables: it no longer exchanges under that account, and it tells the user so once. The
// note is made in two steps, so that a kill between the copy and the note is settled at the
// next opening: first "moving", before the copy is put under its name, then "moved".

struct MovedAccount {
    QString copy;   // the file the account went to
    QDateTime when; // UTC
    bool told = false;
};

// Whether the attached catalogue has an account of its own that it exchanges under.
bool hasOwnAccount();
// Whether the attached catalogue's account went to another file, or is going there.
bool accountMovedAway();
// The note of a move that was completed; none when there is none.
std::optional<MovedAccount> movedAccount();

void markAccountMoving(const QString& copy, const QDateTime& when);
void markAccountMoved();
// A move a kill left half-noted: complete when the copy is in place, forgotten when it never
// got there. Raises CatalogueError when the file cannot be written.
void settleAccountMove();
void markAccountMoveTold();
// A new account for this file: the note no longer applies.
void clearAccountMove();
