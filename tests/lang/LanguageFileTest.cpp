#include "lang/LanguageFile.h"
#include "lang/Language.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The name given here is not opened as a file; it only becomes the start of each reported problem.
LanguageFile parse(const QString& text)
{
    return LanguageFile::parse(text.toUtf8(), u"test.ini"_qs);
}

} // namespace

TEST(LanguageFileTest, NamesIgnoreLetterCaseAndValuesStayWhole)
{
    // The text mixes both kinds of line end and puts blanks around a key and its value, none of
    // which may show in the results.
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
    // Only the first equals sign parts key from value.
    EXPECT_EQ(file.value(u"Other", u"5"), u"a=b"_qs);
    // Starts as true so that the lookup has to clear it. Key 4 stands only on a line that begins
    // with a semicolon, so it does not exist, and that line is no problem either.
    bool found = true;
    EXPECT_EQ(file.value(u"Other", u"4", &found), QString());
    EXPECT_FALSE(found);
    EXPECT_TRUE(file.hasSection(u"oThEr"));
    EXPECT_FALSE(file.hasSection(u"Headers"));
    EXPECT_TRUE(file.problems().isEmpty()) << file.problems().join(u'\n').toStdString();
}

TEST(LanguageFileTest, BrokenLinesRepeatsAndLongValuesAreEachReportedOnce)
{
    // Five characters over the limit. The letter takes two bytes in UTF-8, so a limit counted in
    // bytes would cut the value in the wrong place.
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
    // The first value of a repeated key stays; "second one" is reported and dropped.
    EXPECT_EQ(file.value(u"Folders", u"1"), u"Folders"_qs);
    // The line after a broken one is read.
    EXPECT_EQ(file.value(u"Folders", u"2"), u"Add"_qs);
    // Key 3 comes after the header [folders], which differs only in letter case and so continues
    // the section [Folders]. The value is shortened to the limit, not thrown away.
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
    // The second call adds nothing, so a file that is used again does not fill the log with the
    // same lines.
    logLanguageProblems(file, log);
    EXPECT_EQ(logged, problems);
}

TEST(LanguageFileTest, AFileThatIsNotUtf8IsReadAsWindows1251)
{
    QTemporaryDir dir;
    const QString russian =
        u"[Language]\r\nLanguage=Русский\r\nLangId=1049\r\n[const]\r\n1=Мои фильмы\r\n"_qs;
    QStringEncoder cp1251("windows-1251");
    // Not every build of Qt knows this encoding by name, and without it the file below would hold
    // no usable text.
    ASSERT_TRUE(cp1251.isValid());
    QFile legacy(dir.filePath(u"legacy.ini"_qs));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.write(cp1251.encode(russian));
    // Closing writes out the buffered bytes before the file is opened again by its name.
    legacy.close();
    const LanguageFile fromLegacy = LanguageFile::read(legacy.fileName());
    EXPECT_TRUE(fromLegacy.readable());
    // In Windows-1251 this word begins with the bytes D0 F3. D0 would open a two-byte character in
    // UTF-8, but F3 cannot follow it, so the file is not valid UTF-8 and the other encoding is
    // taken.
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
    // The directory is new and empty, so this file does not exist. Reading it gives an object
    // without keys rather than an error.
    const LanguageFile gone = LanguageFile::read(dir.filePath(u"gone.ini"_qs));
    EXPECT_FALSE(gone.readable());
    EXPECT_EQ(gone.value(u"Language", u"Language"), QString());

    // As the language in use it empties every text, where no file at all keeps the built-in ones.
    const Language empty{gone};
    // Being loaded means that a file was given, not that it could be read. The lookup therefore
    // finds no key and returns an empty text instead of the built-in one passed as the last
    // argument.
    EXPECT_TRUE(empty.loaded());
    EXPECT_EQ(empty.text(u"Folders", 1, u"Folders"_qs), QString());
    // A Language made without a file returns that last argument, though has() still says that the
    // key is not there.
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

namespace {

// A file that names its language, then holds one key `repeats` times.
QByteArray floodedFile(int repeats)
{
    QByteArray text = "[Language]\nLanguage=Flood\nLangId=1033\n[const]\n";
    for (int i = 0; i < repeats; ++i)
        text += "1=Own Movies\n";
    return text;
}

} // namespace

TEST(LanguageFileTest, AFileFullOfFaultsLogsTwentyLinesAndTheirCountOncePerRun)
{
    const LanguageFile file = LanguageFile::parse(floodedFile(100000), u"flood.ini"_qs);
    EXPECT_EQ(file.value(u"const", u"1"), u"Own Movies"_qs);
    EXPECT_EQ(file.problemCount(), 99999);
    ASSERT_EQ(file.problems().size(), LanguageFile::kProblemsKept);
    EXPECT_TRUE(file.problems().front().startsWith(u"flood.ini:6: repeated key"_qs));

    QStringList logged;
    const auto log = [&](const QString& line) { logged.append(line); };
    logLanguageProblems(file, log);
    // The same file read again in the run, as a language switch back to it does.
    logLanguageProblems(LanguageFile::parse(floodedFile(100000), u"flood.ini"_qs), log);
    ASSERT_EQ(logged.size(), LanguageFile::kProblemsKept + 1) << logged.join(u'\n').toStdString();
    EXPECT_EQ(logged.mid(0, LanguageFile::kProblemsKept), file.problems());
    EXPECT_EQ(logged.back(), u"flood.ini: 99979 more problems of this file not written"_qs);

    // Another file has its own twenty.
    logLanguageProblems(LanguageFile::parse(floodedFile(30), u"other.ini"_qs), log);
    EXPECT_EQ(logged.size(), 2 * LanguageFile::kProblemsKept + 2);
    EXPECT_EQ(logged.back(), u"other.ini: 9 more problems of this file not written"_qs);
}

TEST(LanguageFileTest, TheHeadIsTheFirstHundredWholeLines)
{
    QTemporaryDir dir;
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    // Named at the top, faults further down: the head holds the name and none of the faults.
    const LanguageFile flood = LanguageFile::readHead(write("flood.ini", floodedFile(100000)));
    EXPECT_TRUE(flood.readable());
    EXPECT_EQ(flood.value(u"Language", u"Language"), u"Flood"_qs);
    EXPECT_EQ(flood.value(u"Language", u"LangId"), u"1033"_qs);
    EXPECT_EQ(flood.problemCount(), LanguageFile::kHeadLines - 5);

    QByteArray late(LanguageFile::kHeadLines, '\n');
    late += "[Language]\nLanguage=Late\n";
    EXPECT_EQ(LanguageFile::readHead(write("late.ini", late)).value(u"Language", u"Language"), QString());
    QByteArray justIn(LanguageFile::kHeadLines - 2, '\n');
    justIn += "[Language]\nLanguage=Just in\n";
    EXPECT_EQ(LanguageFile::readHead(write("justin.ini", justIn)).value(u"Language", u"Language"),
              u"Just in"_qs);

    // One long line: nothing past the byte limit, and no character cut in two.
    const QByteArray longLine = "[Language]\nLanguage=Русский\n;" + QByteArray(LanguageFile::kHeadBytes, 'x');
    const LanguageFile cut = LanguageFile::readHead(write("long.ini", longLine));
    EXPECT_EQ(cut.value(u"Language", u"Language"), u"Русский"_qs);
    EXPECT_FALSE(LanguageFile::readHead(dir.filePath(u"gone.ini"_qs)).readable());
}
