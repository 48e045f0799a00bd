#include "RefusalTexts.h"

RefusalTexts RefusalTexts::defaults()
{
    RefusalTexts texts;
    texts.passwordTooShort = QStringLiteral("Пароль должен содержать не менее 5 символов.");
    texts.passwordTooLong = QStringLiteral("Пароль не может быть длиннее 20 символов.");
    texts.nicknameEmpty = QStringLiteral("Укажите псевдоним.");
    texts.nicknameTooLong = QStringLiteral("Псевдоним не может быть длиннее 120 символов.");
    texts.emailTooLong = QStringLiteral("Адрес e-mail не может быть длиннее 80 символов.");
    texts.nicknameTaken = QStringLiteral("Этот псевдоним уже занят, выберите другой.");
    texts.tooManyRegistrations =
        QStringLiteral("Слишком много регистраций с этого адреса. Попробуйте позже.");
    return texts;
}
