#include "lang/LanguageFile.h"
#include "lang/Language.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

LanguageFile parse(const QString& text)
{
    return LanguageFile::parse(text.toUtf8(), u"test.ini"_qs);
}

} // namespace

TEST(LanguageFileTest, NamesIgnoreLetterCaseAndValuesStayWhole)
{
    const LanguageFile file = parse(u"[Menu]\r\n"
                                    "11=&New...\r\n"
                                    "  111 = New|Create file with a new name  \r\n"
                                    "[BD]\n"
                                    "4=Ошибка добавления фильма \"%s\", шаг %s\n"
                                    "[other]\n"
                                    "2=\"Padded value \"\n"
                                    "3=\"\n"
                                    "; 4=a comment\n"
                                    "5=a=b\n"_qs);
    EXPECT_EQ(file.value(u"menu", u"11"), u"&New..."_qs);
    EXPECT_EQ(file.value(u"MENU", u"111"), u"New|Create file with a new name"_qs);
    // A comma is part of the value, not a list separator.
    EXPECT_EQ(file.value(u"bd", u"4"), u"Ошибка добавления фильма \"%s\", шаг %s"_qs);
    // Quotes around the whole value keep its blanks; a lone quote is a quote.
    EXPECT_EQ(file.value(u"Other", u"2"), u"Padded value "_qs);
    EXPECT_EQ(file.value(u"Other", u"3"), u"\""_qs);
    EXPECT_EQ(file.value(u"Other", u"5"), u"a=b"_qs);
    bool found = true;
    EXPECT_EQ(file.value(u"Other", u"4", &found), QString());
    EXPECT_FALSE(found);
    EXPECT_TRUE(file.hasSection(u"oThEr"));
    EXPECT_FALSE(file.hasSection(u"Headers"));
    EXPECT_TRUE(file.problems().isEmpty()) << file.problems().join(u'\n').toStdString();
}

TEST(LanguageFileTest, BrokenLinesRepeatsAndLongValuesAreEachReportedOnce)
{
    const QString longValue(LanguageFile::kMaxValueLength + 5, u'ж');
    const LanguageFile file = parse(u"orphan=before any section\n"
                                    "[Folders\n"
                                    "1=in no section\n"
                                    "[Folders]\n"
                                    "1=Folders\n"
                                    "just some words\n"
                                    "=no key\n"
                                    "2=Add\n"
                                    "1=second one\n"
                                    "[folders]\n"
                                    "2=again\n"
                                    "3="_qs +
                                    longValue + u"\n"_qs);
    EXPECT_EQ(file.value(u"Folders", u"1"), u"Folders"_qs);
    // The line after a broken one is read.
    EXPECT_EQ(file.value(u"Folders", u"2"), u"Add"_qs);
    EXPECT_EQ(file.value(u"Folders", u"3"), longValue.left(LanguageFile::kMaxValueLength));
    const QStringList problems = file.problems();
    ASSERT_EQ(problems.size(), 8) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith(u"test.ini:1:"_qs));
    EXPECT_TRUE(problems[1].startsWith(u"test.ini:2:"_qs));
    EXPECT_TRUE(problems[7].startsWith(u"test.ini:12:"_qs));
    EXPECT_TRUE(problems[7].contains(u"cut"_qs));

    QStringList logged;
    const auto log = [&](const QString& line) { logged.append(line); };
    logLanguageProblems(file, log);
    logLanguageProblems(file, log);
    EXPECT_EQ(logged, problems);
}

TEST(LanguageFileTest, AFileThatIsNotUtf8IsReadAsWindows1251)
{
    QTemporaryDir dir;
    const QString russian =
        u"[Language]\r\nLanguage=Русский\r\nLangId=1049\r\n[const]\r\n1=Мои фильмы\r\n"_qs;
    QStringEncoder cp1251("windows-1251");
    ASSERT_TRUE(cp1251.isValid());
    QFile legacy(dir.filePath(u"legacy.ini"_qs));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.write(cp1251.encode(russian));
    legacy.close();
    const LanguageFile fromLegacy = LanguageFile::read(legacy.fileName());
    EXPECT_TRUE(fromLegacy.readable());
    EXPECT_EQ(fromLegacy.value(u"Language", u"Language"), u"Русский"_qs);
    EXPECT_EQ(fromLegacy.value(u"const", u"1"), u"Мои фильмы"_qs);

    // UTF-8 with or without a byte order mark reads as itself.
    const LanguageFile withMark = LanguageFile::parse("\xEF\xBB\xBF" + russian.toUtf8());
    EXPECT_EQ(withMark.value(u"language", u"language"), u"Русский"_qs);
    EXPECT_EQ(withMark.value(u"const", u"1"), u"Мои фильмы"_qs);
}

TEST(LanguageFileTest, AFileThatCannotBeReadHasNoKeys)
{
    QTemporaryDir dir;
    const LanguageFile gone = LanguageFile::read(dir.filePath(u"gone.ini"_qs));
    EXPECT_FALSE(gone.readable());
    EXPECT_EQ(gone.value(u"Language", u"Language"), QString());

    // As the language in use it empties every text, where no file at all keeps the built-in ones.
    const Language empty{gone};
    EXPECT_TRUE(empty.loaded());
    EXPECT_EQ(empty.text(u"Folders", 1, u"Folders"_qs), QString());
    EXPECT_EQ(Language().text(u"Folders", 1, u"Folders"_qs), u"Folders"_qs);
    EXPECT_FALSE(Language().has(u"Folders", u"1"));
}

TEST(LanguageFileTest, TheLocaleIsTheOneOfTheFilesLanguageIdentifier)
{
    const QLocale defaultLocale;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        QString text;
        QLocale expected;
    } cases[] = {
        {u"[Language]\nLangId=1049\n"_qs, QLocale(QLocale::Russian, QLocale::Russia)},
        {u"[Language]\nLangId=1033\n"_qs, QLocale(QLocale::English, QLocale::UnitedStates)},
        {u"[Language]\nLangId=2057\n"_qs, QLocale(QLocale::English, QLocale::UnitedKingdom)},
        // No identifier, or one that is not a number: the default one.
        {u"[Language]\nLanguage=X\n"_qs, QLocale()},
        {u"[Language]\nLangId=0x0419\n"_qs, QLocale()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Language(parse(c.text)).locale().name(), c.expected.name()) << c.text.toStdString();
    EXPECT_EQ(Language().locale(), QLocale(QLocale::German, QLocale::Germany));
    QLocale::setDefault(defaultLocale);
}
