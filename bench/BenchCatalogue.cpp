#include "BenchCatalogue.h"

#include "store/CatalogueFile.h"

#include <QSettings>

#include <stdexcept>

BenchCatalogue::BenchCatalogue(const QString& file)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("settings")));
    m_scope = std::make_unique<CatalogueScope>();
    m_file = file.isEmpty() ? m_dir.filePath(QStringLiteral("bench.cgdb")) : file;
    CreateNewBase(m_file);
    if (!catalogue().database.connected())
        throw std::runtime_error("bench catalogue could not be made");
}

BenchCatalogue::~BenchCatalogue() = default;

void BenchCatalogue::fill(int count)
{
    // Run unprepared: the block's own colons are not placeholders.
    ExecuteDDL(QStringLiteral("execute block as\n"
                              "declare n integer = %1;\n"
                              "declare i integer = 0;\n"
                              "declare t integer;\n"
                              "begin\n"
                              "  while (i < n) do begin\n"
                              "    t = gen_id(ID_GEN, 1);\n"
                              "    insert into ALL_FILMS (ID, NAME_U, FILM_RATING, FILM_REVIEW_U)\n"
                              "      values (:t, 'Film number ' || :i || ' of the bench collection', "
                              "mod(:i, 11), 'A review');\n"
                              "    insert into FILM_PROPERTIES (ALL_FILMS_ID, FRIEND_ID_LNK, FILM_TYPE, "
                              "QUALITY_RATING, DEVICE_COUNT,\n"
                              "      ACCESS_RIGHTS, MARKER)\n"
                              "      values (:t, 0, mod(:i, 4), mod(:i, 5), 1, mod(:i, 3), mod(:i, 3));\n"
                              "    i = i + 1;\n"
                              "  end\n"
                              "end")
                   .arg(count)
                   .toUtf8());
}

void BenchCatalogue::fillDetails()
{
    ExecuteDDL(
        QByteArrayLiteral("execute block as\n"
                          "declare i integer = 0;\n"
                          "declare t integer;\n"
                          "begin\n"
                          "  while (i < 2000) do begin\n"
                          "    insert into DETAIL_NAMES (ID, NAME_KIND, NAME_U, NAME_KEY)\n"
                          "      values (1000000 + :i, 1, 'Director ' || :i, 'director ' || :i);\n"
                          "    i = i + 1;\n"
                          "  end\n"
                          "  i = 0;\n"
                          "  while (i < 20) do begin\n"
                          "    insert into DETAIL_NAMES (ID, NAME_KIND, NAME_U, NAME_KEY)\n"
                          "      values (2000000 + :i, 2, 'Genre ' || :i, 'genre ' || :i);\n"
                          "    i = i + 1;\n"
                          "  end\n"
                          "  i = 0;\n"
                          "  for select ID from ALL_FILMS into :t do begin\n"
                          "    insert into TITLE_DETAILS (ALL_FILMS_ID, PROD_YEAR, RUNTIME_MIN)\n"
                          "      values (:t, 1920 + mod(:i, 100), 90 + mod(:i, 60));\n"
                          "    insert into TITLE_NAMES (ALL_FILMS_ID, NAME_ROLE, NAME_ORDER, NAME_ID)\n"
                          "      values (:t, 1, 1, 1000000 + mod(:i, 2000));\n"
                          "    insert into TITLE_NAMES (ALL_FILMS_ID, NAME_ROLE, NAME_ORDER, NAME_ID)\n"
                          "      values (:t, 4, 1, 2000000 + mod(:i, 20));\n"
                          "    insert into TITLE_NAMES (ALL_FILMS_ID, NAME_ROLE, NAME_ORDER, NAME_ID)\n"
                          "      values (:t, 4, 2, 2000000 + mod(:i + 7, 20));\n"
                          "    i = i + 1;\n"
                          "  end\n"
                          "end"));
}
