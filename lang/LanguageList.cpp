#include "LanguageList.h"

#include "Language.h"
#include "LanguageFile.h"
#include "core/LocaleInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <unicode/uloc.h>

#include <algorithm>

namespace {

constexpr uint32_t kUsEnglish = 1033;
const QString kEnglishFile = QStringLiteral("English.ini");

QStringList& overridden()
{
    static QStringList folders;
    return folders;
}

} // namespace

QStringList languageFolders()
{
    const QString program = QCoreApplication::applicationDirPath();
    QStringList folders{program + QStringLiteral("/Languages"),
                        QDir::cleanPath(program + QStringLiteral("/../share/reelbook/Languages"))};
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(QDir::cleanPath(data + QStringLiteral("/reelbook/Languages")));
    folders.removeDuplicates();
    return folders;
}

void overrideLanguageFolders(const QStringList& folders)
{
    overridden() = folders;
}

QStringList searchedLanguageFolders()
{
    // An empty override means none was set, so it cannot be used to search no folders at all.
    return overridden().isEmpty() ? languageFolders() : overridden();
}

QList<TLangFile> LoadLanguageList(const QStringList& folders, const std::function<void(const QString&)>&)
{
    QList<TLangFile> list;
    QSet<QString> taken;
    for (const QString& folder : folders) {
        QDir dir(folder);
        dir.setNameFilters({QStringLiteral("*.ini")});
        dir.setFilter(QDir::Files | QDir::Hidden | QDir::System | QDir::Readable);
        dir.setSorting(QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& info : dir.entryInfoList()) {
            const QString name = info.fileName();
            if (taken.contains(name.toCaseFolded()))
                continue;
            // Read in full, and its faults logged, only once it is chosen.
            const LanguageFile file = LanguageFile::readHead(info.filePath());
            const QString language = file.value(u"Language", u"Language");
            if (language.isEmpty())
                continue;
            taken.insert(name.toCaseFolded());
            TLangFile record;
            record.fileName = name;
            record.path = info.filePath();
            record.languageName = language;
            bool ok = false;
            const int id = file.value(u"Language", u"LangId").toInt(&ok);
            record.languageId = ok ? id : 0;
            list.append(record);
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const TLangFile& a, const TLangFile& b) {
        return a.fileName.compare(b.fileName, Qt::CaseInsensitive) < 0;
    });
    return list;
}

int ChooseStartLanguage(const QList<TLangFile>& list, const QString& storedFile, uint32_t localeLanguageId)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!storedFile.isEmpty() && list[i].fileName.compare(storedFile, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    // The program's own English file stands for US English: any other file that claims it
    // counts only when that one is missing.
    qsizetype english = -1;
    for (qsizetype i = 0; i < list.size() && english < 0; ++i) {
        if (static_cast<uint32_t>(list[i].languageId) == kUsEnglish &&
            list[i].fileName.compare(kEnglishFile, Qt::CaseInsensitive) == 0)
            english = i;
    }
    int fallback = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const uint32_t id = static_cast<uint32_t>(list[i].languageId);
        if (english >= 0 && id == kUsEnglish && i != english)
            continue;
        if (localeLanguageId != 0 && id == localeLanguageId)
            return static_cast<int>(i);
        if (id == kUsEnglish)
            fallback = static_cast<int>(i);
    }
    if (fallback >= 0)
        return fallback;
    return list.isEmpty() ? -1 : 0;
}

uint32_t userLanguageId()
{
    bool ok = false;
    // The locale text is read as hexadecimal: "0419" becomes 1049.
    const uint32_t id = GetLocaleText(LocaleItem::LanguageId).toUInt(&ok, 16);
    return ok ? id : 0;
}

QString localeNameOfLanguageId(uint32_t languageId)
{
    if (languageId == 0)
        return {};
    char name[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getLocaleForLCID(languageId, name, sizeof name, &status);
    // U_FAILURE lets ICU's warnings pass, so the length is tested as well.
    if (U_FAILURE(status) || length <= 0)
        return {};
    return QString::fromLatin1(name, length);
}
