#include "ReplaceableTexts.h"

#include <array>

namespace {

struct Entry {
    const char* name;
    QString builtIn;
};

constexpr size_t kCount = static_cast<size_t>(TextId::Count);

const std::array<Entry, kCount>& entries()
{
    static const std::array<Entry, kCount> table{{
        {"TxtAddFolderCaption", u"Добавление папки"_qs},
        {"TxtFolderNamePrompt", u"Название"_qs},
        {"TxtNewFolderName", u"Новая коллекция"_qs},
        {"TxtRootFolder", u"Root"_qs},
        {"TxtNewerBase",
         u"Версия базы данных более новая чем поддерживает программа. Это может привести к ошибкам!"_qs},
        {"TxtFriendRequest", u"Поступил запрос на добавление нового пользователя в список друзей.\n\r"
                             u"ID:\"%s\"\n\rНик:\"%s\"\n\rДобавить в список друзей?"_qs},
        {"TxtDontShowAgain", u"Don't show me again"_qs},
        {"TxtDeleteItems", u"Delete selected item(s)?"_qs},
        {"TxtDeleteFolder", u"Delete Folder?"_qs},
        {"TxtAddFriendCaption", u"Добавление друга"_qs},
        {"TxtFriendIdPrompt", u"Идентификатор:"_qs},
        {"TxtAllFriends", u"Все друзья"_qs},
        {"ErrCreateBase", u"Ошибка создания базы данных. Сообщение сервера: \r\r\"%s\""_qs},
        {"ErrOpenBase", u"Ошибка открытия базы данных. Сообщение сервера: \r\r\"%s\""_qs},
        {"ErrCopyBase", u"Ошибка копирования базы данных. Сообщение сервера: \r\r\"%s\""_qs},
        {"ErrAddFilm", u"Ошибка добавления фильма \"%s\""_qs},
        {"ErrSendList", u"Ошибка отправки списка на сервер \"%s\""_qs},
        {"ErrUpdateFilm", u"Ошибка обновления фильма \"%s\""_qs},
        {"ErrFolderProps", u"Ошибка обновления свойств папки. Папка отсутствует в базе"_qs},
        {"ErrAddFolder", u"Ошибка добавления папки \"%s\""_qs},
        {"TxtPanelsMenu", u"&Panels"_qs},
        {"TxtWarningCaption", u"Предупреждение"_qs},
        {"TxtErrorCaption", u"Ошибка"_qs},
        {"TxtInformationCaption", u"Информация"_qs},
        {"TxtConfirmCaption", u"Подтверждение"_qs},
        {"TxtAddingFilms", u"Добавление фильмов: %s из %s"_qs},
        {"TxtAddFilmsFailed",
         u"Не удалось добавить фильмов: %s из %s. Первые из них:\r\r%s\r\rПервая ошибка:\r%s"_qs},
        {"TxtIncompleteBase", u"Файл создан не до конца, в нём нет: %s"_qs},
        {"TxtBaseInUse", u"Файл уже открыт другой копией программы. Закройте её и попробуйте снова."_qs},
        {"TxtIncompleteBaseMoved",
         u"База данных \"%s\" была создана не до конца и не может хранить фильмы. Она переименована в "
         u"\"%s\", создана новая база данных."_qs},
        {"ErrTitleTooLong", u"Название фильма длиннее %s символов и не сохранено: \"%s\""_qs},
        {"TxtWizardNext", u"&Next >"_qs},
        {"TxtWizardRegistration", u"&Registration"_qs},
        {"TxtWizardDone", u"&Done"_qs},
        {"TxtWizardConnectionError",
         u"Произошла ошибка при подключении к серверу. Попробуйте позже или свяжитесь "
         u"со службой поддержки программы."_qs},
        {"TxtWizardAccountRefused",
         u"Сервер не принял уникальный код или пароль. Проверьте их и попробуйте снова."_qs},
        {"TxtAddFriendButton", u"Добавить"_qs},
        {"TxtDeleteFriendButton", u"Удалить"_qs},
        {"TxtRegWelcomeHeading", u"Для работы с базой друзей вам нужно:"_qs},
        {"TxtRegWelcomeStep1",
         u"1. Зарегистрироваться у нас на сервере и получить свой уникальный идентификатор."_qs},
        {"TxtRegWelcomeStep2",
         u"2. Добавить идентификаторы друзей список фильмов которых вы хотите видеть"_qs},
        {"TxtRegWelcomeStep3",
         u"3. Полученный идентификатор вы можете давать своим друзьям если пожелаете."_qs},
        {"TxtRegWelcomeButton", u"Запустить помощник регистрации..."_qs},
        {"ErrFriendCodeRefused",
         u"Идентификатор %s нельзя добавить в друзья: это 0 или ваш собственный идентификатор."_qs},
        {"ErrFriendCodeNotNumber", u"\"%s\" не является идентификатором: введите целое число."_qs},
        {"TxtServerAddressMenu", u"Catalogue &Server..."_qs},
        {"TxtServerAddressCaption", u"Сервер каталогов"_qs},
        {"TxtServerAddressPrompt", u"Адрес сервера (имя или IP-адрес, двоеточие, порт):"_qs},
        {"ErrServerAddress",
         u"\"%s\" не является адресом сервера: нужны имя или IP-адрес, двоеточие и порт от 1 до 65535."_qs},
        {"TxtWizardOneCatalogue",
         u"Учётная запись принадлежит одному каталогу: вводите её только в том файле каталога, "
         u"с которым она создана. Для другого каталога зарегистрируйте новую."_qs},
        {"TxtCertificateChanged",
         u"Сервер %s предъявил не тот сертификат, которому программа доверяет.#13#10#13#10"
         u"Доверенный отпечаток SHA-256:#13#10%s#13#10#13#10Новый отпечаток SHA-256:#13#10%s#13#10#13#10"
         u"Так бывает, когда владелец сервера сменил сертификат, но так же выглядит и перехват "
         u"соединения. Пока новый сертификат не принят, программа ничего не отправляет этому серверу."
         u"#13#10#13#10Принять новый сертификат?"_qs},
        {"TxtShowPassword", u"Show password"_qs},
        {"TxtSchemaStepFailed",
         u"Базу данных не удалось дополнить для этой версии программы, файл оставлен как был. "
         u"Шаг %s: %s"_qs},
        {"TxtReadOnlyOlderBase",
         u"Файл открыт только для чтения и создан более ранней версией программы: то, что к базе "
         u"данных добавляет эта версия, недоступно, пока файл не открыт для записи."_qs},
        {"TxtNoMailProgram",
         u"Почтовая программа не настроена, письмо написать нечем. Напишите в поддержку из "
         u"любой почтовой программы по адресу:\r\n\r\n%s"_qs},
        {"TxtCopySupportAddress", u"Копировать адрес"_qs},
        {"TxtFileNewCaption", u"Создать"_qs},
        {"TxtFileOpenCaption", u"Открыть"_qs},
        {"TxtFileSaveAsCaption", u"Сохранить как"_qs},
        {"TxtSettingsNotWritten",
         u"Настройки не удаётся записать в файл \"%s\". Программа работает с ними дальше и запишет "
         u"их, как только файл можно будет записать."_qs},
        {"TxtStartChoice", u"Каталог \"%s\" не открыт. Откройте другой каталог, создайте новый или "
                           u"откройте каталог по умолчанию."_qs},
        {"TxtStartOpenOther", u"&Открыть другой каталог..."_qs},
        {"TxtStartCreateNew", u"&Создать новый каталог..."_qs},
        {"TxtStartUseDefault", u"Открыть каталог по &умолчанию"_qs},
        {"TxtStartQuit", u"&Выход"_qs},
        {"TxtExchangePausedCertificate", u"Обмен с сервером приостановлен: сертификат сервера %s не принят "
                                         u"(Файл > Сервер каталогов...)."_qs},
        {"TxtExchangePausedUnreachable", u"Обмен с сервером приостановлен: сервер %s недоступен."_qs},
        {"TxtExchangePausedAccount",
         u"Обмен с сервером приостановлен: сервер не принял уникальный код или пароль "
         u"экаунта."_qs},
        {"TxtLastExchange", u"Последний обмен: %s."_qs},
        {"TxtNoExchangeYet", u"С момента запуска обменов ещё не было."_qs},
        {"TxtTrustedCertificate", u"Отпечаток сертификата сервера, которому программа доверяет:"_qs},
        {"TxtNoTrustedCertificate", u"пока нет: первый сертификат сервера будет принят при первом обмене"_qs},
        {"TxtRefusedCertificate", u"Отпечаток отклонённого сертификата, который предъявил сервер:"_qs},
        {"TxtAcceptCertificate", u"&Доверять этому сертификату"_qs},
        {"TxtWizardStoreUnchecked",
         u"Сервер сейчас недоступен:#13#10%s#13#10#13#10Сохранить экаунт без проверки? Уникальный "
         u"код и пароль будут проверены при первом обмене с сервером; если сервер их не примет, об "
         u"этом скажет строка состояния главного окна."_qs},
        {"TxtDeleteFriends", u"Удалить выбранных друзей? Их фильмы будут убраны из каталога."_qs},
        {"TxtEngineTooLong",
         u"Значение длиннее, чем вмещает поле каталога. Сократите его и попробуйте снова."_qs},
        {"TxtEngineNotCatalogue",
         u"Файл не является файлом каталога или создан несовместимой версией программы."_qs},
        {"TxtEngineDiskFull", u"На диске нет места. Освободите место и попробуйте снова."_qs},
        {"TxtEngineAccessDenied", u"Нет доступа к файлу каталога. Проверьте права на файл и его папку."_qs},
        {"TxtEngineDamaged", u"Файл каталога повреждён: часть его страниц не читается."_qs},
        {"TxtTitlesCut", u"Названия длиннее %s символов сокращены до этой длины: %s."_qs},
        {"TxtAccountMovedToCopy",
         u"Учётная запись сервера перешла от этого файла к копии \"%s\", сделанной командой "
         u"\"Сохранить как\" %s. Под этой учётной записью этот файл больше ничего не отправляет "
         u"на сервер и ничего не получает. Для этого файла можно зарегистрировать новую учётную "
         u"запись на вкладке \"Фильмы друзей\"."_qs},
        {"TxtWizardAccountMovedAway",
         u"Эта учётная запись перешла к копии этого файла, сделанной командой \"Сохранить как\", "
         u"и остаётся у неё. Для этого файла зарегистрируйте новую учётную запись."_qs},
        {"TxtReadingFilms", u"Фильмы ещё читаются из каталога: прочитано %s…"_qs},
        {"ErrDetailYear", u"Год %s вне пределов от %s до %s."_qs},
        {"ErrDetailRuntime", u"Продолжительность %s мин вне пределов от 1 до %s."_qs},
        {"ErrDetailOriginalTitleLong", u"Оригинальное название длиннее %s знаков."_qs},
        {"ErrDetailPlotLong", u"Сюжет длиннее %s знаков."_qs},
        {"ErrDetailNameLong", u"Имя длиннее %s знаков: \"%s…\""_qs},
        {"ErrDetailNameEmpty", u"Имя не может быть пустым."_qs},
        {"ErrDetailsReadOnly",
         u"В этом каталоге нельзя хранить сведения о фильмах: он открыт только для чтения и создан более ранней версией программы."_qs},
        {"TxtDetailsPanel", u"Сведения о фильме"_qs},
        {"TxtDetailsTitle", u"Название"_qs},
        {"TxtDetailsOriginalTitle", u"Оригинальное название"_qs},
        {"TxtDetailsYear", u"Год"_qs},
        {"TxtDetailsRuntime", u"Продолжительность, мин"_qs},
        {"TxtDetailsDirectors", u"Режиссёры"_qs},
        {"TxtDetailsCast", u"В ролях"_qs},
        {"TxtDetailsWriters", u"Сценаристы"_qs},
        {"TxtDetailsGenres", u"Жанры"_qs},
        {"TxtDetailsCountries", u"Страны"_qs},
        {"TxtDetailsPlot", u"Сюжет"_qs},
        {"TxtDetailsReview", u"Рецензия"_qs},
        {"TxtDetailsImdb", u"Страница на IMDb"_qs},
        {"TxtDetailsCover", u"Обложка"_qs},
        {"TxtDetailsChooseCover", u"Выбрать обложку..."_qs},
        {"TxtDetailsRemoveCover", u"Убрать обложку"_qs},
        {"TxtDetailsDropCover", u"Перетащите сюда изображение обложки"_qs},
        {"TxtDetailsCoverFilter", u"Изображения"_qs},
        {"TxtDetailsNotKnown", u"не указан"_qs},
        {"TxtDetailsMixed", u"(у выбранных фильмов разное)"_qs},
        {"TxtDetailsNoSelection", u"Выберите фильм в списке."_qs},
        {"TxtDetailsSeveral",
         u"Выбрано фильмов: %s. Показано то, что у них общее; изменённое поле получат все."_qs},
        {"TxtDetailsTooMany",
         u"Выбрано фильмов: %s. Общие значения не показываются; заполненное поле получат все."_qs},
        {"TxtDetailsReadOnly", u"Фильм друга: сведения только для просмотра."_qs},
        {"TxtDetailsApplyToAll", u"Установить поле \"%s\" у всех выбранных фильмов (%s)?"_qs},
        {"ErrCoverUnreadable",
         u"Файл \"%s\" не является изображением, которое программа может прочитать (PNG, JPEG, WebP). Обложка не изменена."_qs},
        {"ErrCoverFileTooLarge",
         u"Файл \"%s\" больше 100 МБ и не может быть обложкой. Обложка не изменена."_qs},
        {"ErrCoverTooManyPixels",
         u"Изображение \"%s\" больше 12 000 точек по стороне и не может быть обложкой. Обложка не изменена."_qs},
        {"TxtViewMenu", u"&Вид"_qs},
        {"TxtStatisticsMenu", u"Статистика"_qs},
        {"TxtStatisticsCaption", u"Статистика коллекции"_qs},
        {"TxtStatisticsTotals", u"Фильмов: %s. Копий: %s."_qs},
        {"TxtStatisticsByMedium", u"Копии по носителям"_qs},
        {"TxtStatisticsByQuality", u"Копии по качеству"_qs},
        {"TxtStatisticsByDecade", u"Фильмы по десятилетиям"_qs},
        {"TxtStatisticsByGenre", u"Фильмы по жанрам"_qs},
        {"TxtStatisticsSeen", u"Просмотренные фильмы"_qs},
        {"TxtStatisticsLent", u"Копии у друзей"_qs},
        {"TxtStatisticsLentSlice", u"У друзей"_qs},
        {"TxtStatisticsHomeSlice", u"Дома"_qs},
        {"TxtStatisticsDirectors", u"Десять режиссёров с наибольшим числом фильмов"_qs},
        {"TxtStatisticsCopiesAxis", u"Копии"_qs},
        {"TxtStatisticsTitlesAxis", u"Фильмы"_qs},
        {"TxtStatisticsMediumAxis", u"Носитель"_qs},
        {"TxtStatisticsQualityAxis", u"Качество"_qs},
        {"TxtStatisticsDecadeAxis", u"Десятилетие"_qs},
        {"TxtStatisticsGenreAxis", u"Жанр"_qs},
        {"TxtStatisticsDirectorAxis", u"Режиссёр"_qs},
        {"TxtStatisticsDecade", u"%s-е"_qs},
        {"TxtStatisticsReading", u"Сведения о фильмах ещё читаются…"_qs},
        {"TxtViewList", u"Список"_qs},
        {"TxtViewCovers", u"Обложки"_qs},
        {"ErrImportBinary",
         u"Файл \"%s\" содержит двоичные данные, а не текст: это не файл CSV. Из него ничего не импортировано."_qs},
        {"ErrImportLineTooLong",
         u"В файле \"%s\" строка %s длиннее 50 МБ. Из файла ничего не импортировано."_qs},
        {"ErrImportNotCsv",
         u"Файл \"%s\" не похож на файл CSV: в его первой строке нет названий столбцов. Из него ничего не импортировано."_qs},
        {"ErrImportBrokenQuote",
         u"Кавычка, открытая в этой строке, не закрыта до конца файла; строка и остаток файла пропущены."_qs},
        {"ErrImportZipDamaged", u"Архив \"%s\" повреждён или не является ZIP-архивом."_qs},
        {"ErrImportZipMemberTooLarge",
         u"Файл \"%s\" в архиве \"%s\" больше %s МБ после распаковки; архив не читается."_qs},
        {"ErrImportZipTooLarge", u"Архив \"%s\" распаковывается больше чем в %s МБ и не читается."_qs},
        {"ErrImportZipBomb",
         u"Файл \"%s\" в архиве \"%s\" сжат в %s раз, как архив-бомба; архив не читается."_qs},
        {"ErrImportZipUnsupported",
         u"Файл \"%s\" в архиве \"%s\" зашифрован или сжат неизвестным способом."_qs},
        {"ErrImportZipNoMember", u"В архиве \"%s\" нет файла \"%s\"."_qs},
        {"ErrImportFileUnreadable", u"Файл \"%s\" не открывается: %s"_qs},
        {"ErrImportFileTooLarge", u"Файл \"%s\" больше %s МБ и не читается."_qs},
        {"ErrImportTellicoNoXml", u"В архиве \"%s\" нет файла tellico.xml: это не файл Tellico."_qs},
        {"ErrImportTellicoXml", u"Файл \"%s\" не читается как XML (строка %s): %s"_qs},
        {"ErrImportTellicoEntities",
         u"Файл \"%s\" объявляет свои сущности XML или ссылается на неизвестные; такой файл не читается."_qs},
        {"ErrImportTellicoNotTellico", u"Файл \"%s\" — не файл Tellico."_qs},
        {"ErrImportTellicoNotVideo",
         u"Коллекция \"%s\" в файле \"%s\" — не коллекция видео; из Tellico читаются только коллекции видео."_qs},
        {"ErrImportTellicoNoTitle", u"У записи %s нет названия."_qs},
        {"ErrImportTellicoBadRating", u"Оценка \"%s\" не от 1 до 5."_qs},
        {"ErrImportLetterboxdNoExport",
         u"В архиве \"%s\" нет файлов выгрузки Letterboxd (watched.csv, ratings.csv, diary.csv, reviews.csv, watchlist.csv)."_qs},
        {"ErrImportLetterboxdNotLetterboxd",
         u"Файл \"%s\" — не файл Letterboxd: в его заголовке нет столбца Name или Title."_qs},
        {"ErrImportLetterboxdBadRating", u"Оценка \"%s\" не от 0,5 до 5 с шагом 0,5."_qs},
        {"ErrImportLetterboxdBadRating10", u"Оценка \"%s\" не от 1 до 10."_qs},
        {"ErrImportLetterboxdBadDate", u"Дата \"%s\" — не дата."_qs},
        {"ErrImportNoTitle", u"В строке нет названия фильма."_qs},
        {"ErrImportYear", u"\"%s\" — не год: год — это число от %s до %s."_qs},
        {"ErrImportRating", u"Рейтинг \"%s\" — не число от 1 до 10."_qs},
        {"ErrImportImdbId", u"\"%s\" — не идентификатор IMDb (tt и цифры)."_qs},
        {"ErrImportRuntime", u"Продолжительность \"%s\" — не число минут от 1 до %s."_qs},
        {"ErrImportNoTitleColumn",
         u"В файле \"%s\" нет столбца с названием фильма. Из него ничего не импортировано."_qs},
        {"ErrImportNotImdb",
         u"Файл \"%s\" — не выгрузка IMDb: в нём нет столбцов Const и Title. Из него ничего не импортировано."_qs},
        {"TxtImportFieldNone", u"(не импортировать)"_qs},
        {"TxtImportFieldTitle", u"Название"_qs},
        {"TxtImportFieldYear", u"Год"_qs},
        {"TxtImportFieldOriginalTitle", u"Оригинальное название"_qs},
        {"TxtImportFieldImdbId", u"Идентификатор IMDb"_qs},
        {"TxtImportFieldRating", u"Рейтинг (1–10)"_qs},
        {"TxtImportFieldSeen", u"Просмотрен"_qs},
        {"TxtImportFieldReview", u"Рецензия"_qs},
        {"TxtImportFieldPlot", u"Сюжет"_qs},
        {"TxtImportFieldRuntime", u"Продолжительность, мин"_qs},
        {"TxtImportFieldDirectors", u"Режиссёры"_qs},
        {"TxtImportFieldCast", u"В ролях"_qs},
        {"TxtImportFieldWriters", u"Сценаристы"_qs},
        {"TxtImportFieldGenres", u"Жанры"_qs},
        {"TxtImportFieldCountries", u"Страны"_qs},
        {"TxtImportFieldMedium", u"Носитель"_qs},
        {"TxtImportFieldQuality", u"Качество"_qs},
        {"TxtImportFieldMediaCount", u"Число носителей"_qs},
        {"TxtImportFieldAccess", u"Доступ"_qs},
        {"TxtImportFieldMarker", u"Маркер"_qs},
        {"TxtImportFieldFolder", u"Папка"_qs},
        {"TxtImportFieldDateAdded", u"Добавлен"_qs},
        {"TxtImportFieldDateWatched", u"Дата просмотра"_qs},
        {"TxtImportFieldBorrower", u"У друга"_qs},
        {"TxtImportFieldLentOn", u"Дата выдачи другу"_qs},
        {"TxtImportFieldDueOn", u"Вернуть до"_qs},
        {"ErrBackupWrite", u"Резервная копия каталога «%s» не сохранена: %s"_qs},
        {"ErrBackupRestore", u"Резервная копия «%s» не восстановлена: %s"_qs},
        {"ErrBackupFileExists", u"файл «%s» уже есть, он не будет заменён"_qs},
        {"ErrBackupFileMissing", u"файл «%s» не найден"_qs},
        {"TxtBackupRestoreMenu", u"&Восстановить из резервной копии..."_qs},
        {"TxtBackupRestoreCaption", u"Восстановление из резервной копии"_qs},
        {"TxtBackupListPrompt",
         u"Резервные копии каталога «%s», сначала новые. Выбранная будет восстановлена в новый файл рядом с каталогом и открыта."_qs},
        {"TxtBackupMadeColumn", u"Сохранена"_qs},
        {"TxtBackupTitlesColumn", u"Фильмов"_qs},
        {"TxtBackupRestoreButton", u"Восстановить"_qs},
        {"TxtBackupCancelButton", u"Отмена"_qs},
        {"TxtBackupNone", u"Резервных копий каталога «%s» пока нет."_qs},
        {"ErrImportEnded",
         u"Импорт прерван: его транзакция закончилась раньше времени. В каталог ничего не записано."_qs},
        {"ErrImportInUse", u"Каталог %s открыт в Reelbook. Закройте его в Reelbook и попробуйте снова."_qs},
        {"TxtImportMenu", u"&Импорт..."_qs},
        {"TxtExportMenu", u"&Экспорт..."_qs},
        {"TxtImportCaption", u"Импорт фильмов"_qs},
        {"TxtImportFilesTitle", u"Файлы"_qs},
        {"TxtImportFilesHint",
         u"Выберите один или несколько файлов. Формат каждого определён по его содержимому; его можно изменить."_qs},
        {"TxtImportChooseFiles", u"Выбрать файлы..."_qs},
        {"TxtImportChooseCaption", u"Выберите файлы для импорта"_qs},
        {"TxtImportColumnFile", u"Файл"_qs},
        {"TxtImportColumnFormat", u"Формат"_qs},
        {"TxtImportColumnState", u"Состояние"_qs},
        {"TxtImportUnknownFormat", u"Формат не определён: выберите его."_qs},
        {"TxtImportFileReady", u"Строк: %s"_qs},
        {"TxtImportFormatCsv", u"CSV (свои столбцы)"_qs},
        {"TxtImportMappingTitle", u"Столбцы"_qs},
        {"TxtImportMappingHint",
         u"Выберите для каждого столбца поле, которое он заполняет. Показаны первые 20 строк."_qs},
        {"TxtImportMappingFile", u"Файл:"_qs},
        {"TxtImportMappingNoTitle", u"Один из столбцов должен быть названием фильма."_qs},
        {"TxtImportOptionsTitle", u"Параметры"_qs},
        {"TxtImportFolder", u"Папка для новых копий:"_qs},
        {"TxtImportFolderEach", u"(папка по имени каждого файла)"_qs},
        {"TxtImportMedium", u"Носитель новых копий:"_qs},
        {"TxtImportMediumAsFile", u"(как в файле)"_qs},
        {"TxtImportMatches", u"Фильмы, которые уже есть в каталоге:"_qs},
        {"TxtImportMatchSkip", u"Пропустить"_qs},
        {"TxtImportMatchFill", u"Заполнить их пустые поля"_qs},
        {"TxtImportMatchCopy", u"Добавить ещё одну копию"_qs},
        {"TxtImportPreviewTitle", u"Что будет сделано"_qs},
        {"TxtImportPreviewCounts",
         u"Новых: %s, совпадающих: %s, пропущенных: %s. Пока ничего не записано."_qs},
        {"TxtImportPreviewNew", u"Новые (%s)"_qs},
        {"TxtImportPreviewMatching", u"Совпадающие (%s)"_qs},
        {"TxtImportPreviewSkipped", u"Пропущенные (%s)"_qs},
        {"TxtImportPreviewMore", u"... и ещё %s"_qs},
        {"TxtImportColumnLine", u"Строка"_qs},
        {"TxtImportColumnTitle", u"Название"_qs},
        {"TxtImportColumnNote", u"Примечание"_qs},
        {"TxtImportRunTitle", u"Импорт"_qs},
        {"TxtImportRunProgress", u"Записано %s из %s"_qs},
        {"TxtImportRunCancel", u"Прервать импорт"_qs},
        {"TxtImportCancelled", u"Импорт прерван: каталог остался прежним."_qs},
        {"TxtImportFailed", u"Импорт не удался, ничего не записано: %s"_qs},
        {"TxtImportSummaryTitle", u"Готово"_qs},
        {"TxtImportSummary", u"Добавлено: %s, совпало: %s, пропущено: %s."_qs},
        {"TxtExportCaption", u"Экспорт фильмов"_qs},
        {"TxtExportFormat", u"Формат:"_qs},
        {"TxtExportFormatCsv", u"CSV (все поля)"_qs},
        {"TxtExportAll", u"Все фильмы"_qs},
        {"TxtExportShown", u"Фильмы, показанные в списке"_qs},
        {"TxtExportFile", u"Файл:"_qs},
        {"TxtExportBrowse", u"Обзор..."_qs},
        {"TxtExportSaveCaption", u"Экспорт в файл"_qs},
        {"ErrExportNoFile", u"Укажите файл, в который записать фильмы."_qs},
        {"ErrExportWrite", u"Файл \"%s\" не записан: %s"_qs},
    }};
    return table;
}

std::array<QString, kCount> builtIns()
{
    std::array<QString, kCount> values;
    for (size_t i = 0; i < kCount; ++i)
        values[i] = entries()[i].builtIn;
    return values;
}

std::array<QString, kCount>& current()
{
    static std::array<QString, kCount> values = builtIns();
    return values;
}

} // namespace

QString Txt(TextId id)
{
    return current()[static_cast<size_t>(id)];
}

void setTxt(TextId id, const QString& text)
{
    current()[static_cast<size_t>(id)] = text;
}

QString defaultTxt(TextId id)
{
    return entries()[static_cast<size_t>(id)].builtIn;
}

const char* txtName(TextId id)
{
    return entries()[static_cast<size_t>(id)].name;
}

std::optional<TextId> txtByName(QStringView name)
{
    for (size_t i = 0; i < kCount; ++i) {
        if (name.compare(QLatin1String(entries()[i].name), Qt::CaseInsensitive) == 0)
            return static_cast<TextId>(i);
    }
    return std::nullopt;
}

void resetTexts()
{
    current() = builtIns();
}

QString formatText(const QString& pattern, const QStringList& args)
{
    QString out;
    out.reserve(pattern.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'%' && i + 1 < pattern.size()) {
            const QChar kind = pattern[i + 1];
            if (kind == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if ((kind == u's' || kind == u'S') && next < args.size()) {
                out += args[next++];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
