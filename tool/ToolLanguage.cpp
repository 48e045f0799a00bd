#include "ToolLanguage.h"

#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "lang/Language.h"
#include "lang/LanguageFile.h"
#include "lang/LanguageList.h"
#include "lang/SharedTexts.h"

void applyProgramLanguage()
{
    setLanguageList(LoadLanguageList(searchedLanguageFolders()));
    const QString stored = ReadRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::LangFile).toText();
    const int index = ChooseStartLanguage(languageList(), stored, userLanguageId());
    if (index < 0)
        return; // the built-in texts
    setCurrentLanguage(index, Language(LanguageFile::read(languageList()[index].path)));
    applySharedTexts(currentLanguage());
}
