#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Message texts with built-in defaults that a language file may replace.
enum class TextId {
    TxtAddFolderCaption,
    TxtFolderNamePrompt,
    TxtNewFolderName,
    TxtRootFolder,
    TxtNewerBase,
    TxtFriendRequest,
    TxtDontShowAgain,
    TxtDeleteItems,
    TxtDeleteFolder,
    TxtAddFriendCaption,
    TxtFriendIdPrompt,
    TxtAllFriends,
    ErrCreateBase,
    ErrOpenBase,
    ErrCopyBase,
    ErrAddFilm,
    ErrSendList,
    ErrUpdateFilm,
    ErrFolderProps,
    ErrAddFolder,
    TxtPanelsMenu,
    TxtWarningCaption,
    TxtErrorCaption,
    TxtInformationCaption,
    TxtConfirmCaption,
    TxtAddingFilms,
    TxtAddFilmsFailed,
    TxtIncompleteBase,
    TxtBaseInUse,
    TxtIncompleteBaseMoved,
    ErrTitleTooLong,
    TxtWizardNext,
    TxtWizardRegistration,
    TxtWizardDone,
    TxtWizardConnectionError,
    TxtWizardAccountRefused,
    TxtAddFriendButton,
    TxtDeleteFriendButton,
    TxtRegWelcomeHeading,
    TxtRegWelcomeStep1,
    TxtRegWelcomeStep2,
    TxtRegWelcomeStep3,
    TxtRegWelcomeButton,
    ErrFriendCodeRefused,
    ErrFriendCodeNotNumber,
    TxtServerAddressMenu,
    TxtServerAddressCaption,
    TxtServerAddressPrompt,
    ErrServerAddress,
    TxtWizardOneCatalogue,
    TxtCertificateChanged,
    TxtShowPassword,
    TxtSchemaStepFailed,
    TxtReadOnlyOlderBase,
    TxtNoMailProgram,
    TxtCopySupportAddress,
    TxtFileNewCaption,
    TxtFileOpenCaption,
    TxtFileSaveAsCaption,
    TxtSettingsNotWritten,
    TxtStartChoice,
    TxtStartOpenOther,
    TxtStartCreateNew,
    TxtStartUseDefault,
    TxtStartQuit,
    TxtExchangePausedCertificate,
    TxtExchangePausedUnreachable,
    TxtExchangePausedAccount,
    TxtLastExchange,
    TxtNoExchangeYet,
    TxtTrustedCertificate,
    TxtNoTrustedCertificate,
    TxtRefusedCertificate,
    TxtAcceptCertificate,
    TxtWizardStoreUnchecked,
    TxtDeleteFriends,
    TxtEngineTooLong,
    TxtEngineNotCatalogue,
    TxtEngineDiskFull,
    TxtEngineAccessDenied,
    TxtEngineDamaged,
    TxtTitlesCut,
    TxtAccountMovedToCopy,
    TxtWizardAccountMovedAway,
    TxtReadingFilms,
    TxtViewMenu,
    TxtStatisticsMenu,
    TxtStatisticsCaption,
    TxtStatisticsTotals,
    TxtStatisticsByMedium,
    TxtStatisticsByQuality,
    TxtStatisticsByDecade,
    TxtStatisticsByGenre,
    TxtStatisticsSeen,
    TxtStatisticsLent,
    TxtStatisticsLentSlice,
    TxtStatisticsHomeSlice,
    TxtStatisticsDirectors,
    TxtStatisticsCopiesAxis,
    TxtStatisticsTitlesAxis,
    TxtStatisticsMediumAxis,
    TxtStatisticsQualityAxis,
    TxtStatisticsDecadeAxis,
    TxtStatisticsGenreAxis,
    TxtStatisticsDirectorAxis,
    TxtStatisticsDecade,
    TxtStatisticsReading,
    Count
};

QString Txt(TextId id);
void setTxt(TextId id, const QString& text);
QString defaultTxt(TextId id);
const char* txtName(TextId id);
std::optional<TextId> txtByName(QStringView name);
void resetTexts();

// The platform's Format for the texts above: each "%s" takes the next argument, "%%" is a
// percent sign; a "%s" without an argument left stays as it is.
QString formatText(const QString& pattern, const QStringList& args);
inline QString formatTxt(TextId id, const QString& arg)
{
    return formatText(Txt(id), {arg});
}
