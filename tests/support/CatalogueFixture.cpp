#include "CatalogueFixture.h"

#include "core/CatalogueError.h"
#include "core/CodeTables.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueFile.h"
#include "store/FilmOperations.h"
#include "store/TransactionGuard.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>

void CatalogueFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // Both formats are redirected, which keeps the tests out of the user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("settings")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       m_dir.filePath(QStringLiteral("settings")));
    resetTexts();
    resetCodeTables();
    scope = std::make_unique<CatalogueScope>();
}

void CatalogueFixture::TearDown()
{
    scope.reset();
}

namespace {

// Copies the run's template catalogue to a path that must not exist; false when there is no
// template or the copy fails.
bool copyTemplateCatalogue(const QString& file)
{
    const QString source = qEnvironmentVariable("REELBOOK_TEST_CATALOGUE");
    if (source.isEmpty())
        return false;
    if (QFile::copy(source, file))
        return true;
    if (!QFileInfo::exists(file))
        qWarning().noquote() << "template catalogue" << source << "not copied; making one";
    return false;
}

CatalogueQuery& statement(const QString& sql, const QVariantList& params)
{
    CatalogueQuery& q = catalogue().query;
    q.setSql(sql);
    // Values are bound by position from 0, also where the SQL names its placeholders.
    for (qsizetype i = 0; i < params.size(); ++i)
        q.bind(static_cast<int>(i), params[i]);
    return q;
}

} // namespace

QString CatalogueFixture::newCatalogue(const QString& name)
{
    const QString file = path(name);
    makeCatalogue(file);
    return file;
}

void CatalogueFixture::makeCatalogue(const QString& file)
{
    if (!createCatalogues && copyTemplateCatalogue(file))
        AttachBase(file);
    else
        CreateNewBase(file);
}

QList<QVariantList> CatalogueFixture::rows(const QString& sql, const QVariantList& params)
{
    // Inside a test's open transaction this joins it, so uncommitted rows are seen and nothing is
    // committed early.
    ScopedCommit commit(catalogue().transaction);
    CatalogueQuery& q = statement(sql, params);
    q.open();
    QList<QVariantList> out;
    while (!q.eof()) {
        QVariantList row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row << q.field(i);
        out << row;
        q.next();
    }
    q.close();
    return out;
}

QVariant CatalogueFixture::scalar(const QString& sql, const QVariantList& params)
{
    const QList<QVariantList> all = rows(sql, params);
    // No row gives an invalid QVariant, which toInt() turns into 0.
    return all.isEmpty() ? QVariant() : all.first().value(0);
}

void CatalogueFixture::execSql(const QString& sql, const QVariantList& params)
{
    ScopedCommit commit(catalogue().transaction);
    CatalogueQuery& q = statement(sql, params);
    q.execute();
    q.close();
}

void CatalogueFixture::execUnseen(const QString& sql)
{
    Catalogue& c = catalogue();
    c.query.close();
    ScopedCommit commit(c.transaction);
    QSqlQuery raw(c.database.handle());
    if (!raw.exec(sql))
        throw CatalogueError(raw.lastError().text());
    raw.finish();
    commit.commit();
}

int CatalogueFixture::addFilm(const QString& name, int folder)
{
    TFilm film;
    film.name = name;
    TFilmProperties props;
    props.mediaCount = 1;
    props.folderId = folder;
    InsertFilm(film, props);
    // Relies on PROPERTIES_ID growing with each insert.
    return scalar(u"select max(PROPERTIES_ID) from FILM_PROPERTIES"_qs).toInt();
}
