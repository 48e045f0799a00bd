#include "BenchCatalogue.h"

#include "store/CatalogueFile.h"
#include "store/TitleSummaries.h"

#include <QSettings>

#include <stdexcept>

BenchCatalogue::BenchCatalogue(const QString& file)
{
    // Set before the scope and the catalogue exist, because QSettings applies a path only to
    // objects created afterwards.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("settings")));
    m_scope = std::make_unique<CatalogueScope>();
    m_file = file.isEmpty() ? m_dir.filePath(QStringLiteral("bench.cgdb")) : file;
    CreateNewBase(m_file);
    if (!catalogue().database.connected())
        throw std::runtime_error("bench catalogue could not be made");
}

// Members go in reverse order, so the scope ends before m_dir deletes the folder.
BenchCatalogue::~BenchCatalogue() = default;

// Values cycle with the loop counter: i = 12 gives rating 1, type 0, quality 2, and access rights
// and marker 0.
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

void BenchCatalogue::fillWithDetails(int count)
{
    fill(count);
    fillDetails();
}

void BenchCatalogue::fillDetails()
{
    // The pools: people 1 to 2000, genres 2001 to 2020, countries 2021 to 2050.
    ExecuteDDL(
        QByteArrayLiteral("execute block as\n"
                          "declare k integer = 1;\n"
                          "begin\n"
                          "  while (k <= 2050) do begin\n"
                          "    insert into DETAIL_NAMES (ID, NAME_KIND, NAME_U, NAME_KEY) values (:k,\n"
                          "      iif(:k <= 2000, 1, iif(:k <= 2020, 2, 3)),\n"
                          "      iif(:k <= 2000, 'Director ' || :k, iif(:k <= 2020, 'Genre ' || :k, "
                          "'Country ' || :k)),\n"
                          "      iif(:k <= 2000, 'director ' || :k, iif(:k <= 2020, 'genre ' || :k, "
                          "'country ' || :k)));\n"
                          "    k = k + 1;\n"
                          "  end\n"
                          "  k = gen_id(DETAIL_NAME_ID_GEN, 2050);\n"
                          "end"));
    ExecuteDDL(
        QByteArrayLiteral("execute block as\n"
                          "declare t integer;\n"
                          "begin\n"
                          "  for select ID from ALL_FILMS into :t do begin\n"
                          "    insert into TITLE_DETAILS (ALL_FILMS_ID, PROD_YEAR, RUNTIME_MIN)\n"
                          "      values (:t, 1920 + mod(:t, 100), 80 + mod(:t, 60));\n"
                          "    insert into TITLE_NAMES (ALL_FILMS_ID, NAME_ROLE, NAME_ORDER, NAME_ID)\n"
                          "      values (:t, 1, 0, 1 + mod(:t, 2000));\n"
                          "    insert into TITLE_NAMES (ALL_FILMS_ID, NAME_ROLE, NAME_ORDER, NAME_ID)\n"
                          "      values (:t, 1, 1, 1 + mod(:t * 7 + 1, 2000));\n"
                          "    insert into TITLE_NAMES (ALL_FILMS_ID, NAME_ROLE, NAME_ORDER, NAME_ID)\n"
                          "      values (:t, 4, 0, 2001 + mod(:t, 20));\n"
                          "    insert into TITLE_NAMES (ALL_FILMS_ID, NAME_ROLE, NAME_ORDER, NAME_ID)\n"
                          "      values (:t, 4, 1, 2001 + mod(:t + 7, 20));\n"
                          "    insert into TITLE_NAMES (ALL_FILMS_ID, NAME_ROLE, NAME_ORDER, NAME_ID)\n"
                          "      values (:t, 5, 0, 2021 + mod(:t, 30));\n"
                          "  end\n"
                          "end"));
    ExecuteDDL("insert into TITLE_SUMMARIES (ALL_FILMS_ID, PROD_YEAR, ORIGINAL_TITLE_U, RUNTIME_MIN) "
               "select ALL_FILMS_ID, PROD_YEAR, ORIGINAL_TITLE_U, RUNTIME_MIN from TITLE_DETAILS");
    ExecuteDDL(summaryNamesStatement());
}
