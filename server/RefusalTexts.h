#pragma once

#include <QString>

// The texts a refused registration shows the user (reply 2). Russian, as the program's own
// texts are by default; the server's config may replace them.
struct RefusalTexts {
    QString passwordTooShort;
    QString passwordTooLong;
    QString nicknameEmpty;
    QString nicknameTooLong;
    QString emailTooLong;
    QString nicknameTaken;
    // Past the registrations one address may make in an hour.
    QString tooManyRegistrations;

    static RefusalTexts defaults();
};
