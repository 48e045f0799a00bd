#include "CatalogueImport.h"

#include "CatalogueDatabase.h"
#include "FilmListChanges.h"
#include "FilmOperations.h"
#include "TitleDetails.h"
#include "TitleDetailsWriter.h"
#include "core/CaseFolding.h"
#include "core/CatalogueError.h"
#include "core/ReplaceableTexts.h"

#include <QDateTime>

#include <algorithm>

namespace {

// The longest title ALL_FILMS keeps.
constexpr int kMaxTitleLength = 300;
// The archive of IMDb links in ARCHIV_BASE.
constexpr int32_t kImdbArchive = 1;
// The image of the folders an import makes: a plain folder.
constexpr int16_t kImportFolderImage = 1;

QString titleKey(const QString& title)
{
    return foldCase(title.simplified());
}

// What the catalogue has of a title, read once at planning.
struct StoredTitle {
    int32_t id = 0;
    QString name;
    int year = 0;
    int32_t imdb = 0;
    bool owned = false; // the user has a copy of it, not deleted
    int16_t seen = 0;
    int16_t rating = 0;
    bool review = false;
    TitleDetailsWriter::Present details;
};

// Where a record lands: a stored title or an earlier record of the same import.
struct Target {
    int32_t titleId = 0;
    int record = -1;
};

struct NameCandidate {
    int year = 0;
    int32_t imdb = 0;
    Target target;
};

TitleDetails detailsOf(const TransferRecord& r)
{
    TitleDetails details;
    details.year = r.year;
    details.originalTitle = r.originalTitle;
    details.runtimeMinutes = r.runtimeMinutes;
    details.plot = r.plot;
    details.names[NameRole::Director] = r.directors;
    details.names[NameRole::Cast] = r.cast;
    details.names[NameRole::Writer] = r.writers;
    details.names[NameRole::Genre] = r.genres;
    details.names[NameRole::Country] = r.countries;
    return details;
}

// Why the store would refuse the record; empty when it takes it.
QString refusal(const TransferRecord& r)
{
    const QString title = r.title.simplified();
    if (title.isEmpty())
        return Txt(TextId::ErrImportNoTitle);
    if (title.size() > kMaxTitleLength)
        return formatText(Txt(TextId::ErrTitleTooLong), {QString::number(kMaxTitleLength), title.left(40)});
    if (r.rating < 0 || r.rating > 10)
        return formatTxt(TextId::ErrImportRating, QString::number(r.rating));
    if (r.imdbNumber < 0)
        return formatTxt(TextId::ErrImportImdbId, QString::number(r.imdbNumber));
    try {
        const TitleDetails details = detailsOf(r);
        checkDetailValues(details);
        for (const NameRole role : kNameRoles)
            cleanDetailNames(details.namesOf(role));
    } catch (const CatalogueError& error) {
        return error.message();
    }
    return {};
}

void fillEmpty(QString& to, const QString& from)
{
    if (to.isEmpty())
        to = from;
}

void fillEmpty(QStringList& to, const QStringList& from)
{
    if (to.isEmpty())
        to = from;
}

template <typename T> void fillEmpty(std::optional<T>& to, const std::optional<T>& from)
{
    if (!to)
        to = from;
}

void fillZero(auto& to, auto from)
{
    if (to == 0)
        to = from;
}

// A later record of the same title fills what the first left empty.
void mergeInto(TransferRecord& to, const TransferRecord& from)
{
    fillZero(to.year, from.year);
    fillEmpty(to.originalTitle, from.originalTitle);
    fillZero(to.imdbNumber, from.imdbNumber);
    fillZero(to.rating, from.rating);
    if (!to.seen.value_or(false) && from.seen)
        to.seen = from.seen;
    fillEmpty(to.review, from.review);
    fillEmpty(to.plot, from.plot);
    fillZero(to.runtimeMinutes, from.runtimeMinutes);
    fillEmpty(to.directors, from.directors);
    fillEmpty(to.cast, from.cast);
    fillEmpty(to.writers, from.writers);
    fillEmpty(to.genres, from.genres);
    fillEmpty(to.countries, from.countries);
    if (to.cover.isEmpty())
        to.cover = from.cover;
}

void requireWritableCatalogue()
{
    Catalogue& c = catalogue();
    if (c.readOnly || !catalogueHasTitleDetails())
        throw CatalogueError(Txt(TextId::ErrDetailsReadOnly));
}

// Every title of the catalogue with what matching and filling need, in three reads.
QHash<int32_t, StoredTitle> readStoredTitles(bool forFilling)
{
    QHash<int32_t, StoredTitle> titles;
    Catalogue& c = catalogue();
    CatalogueQuery& q = c.query;
    const bool started = !c.transaction.active();
    c.transaction.start();
    try {
        q.setSql(
            QStringLiteral("select f.ID, f.NAME_U, f.ARCHIV_ID, f.ID_IN_ARCHIV, f.FILM_SEE, f.FILM_RATING, "
                           "char_length(coalesce(f.FILM_REVIEW_U, '')), d.ALL_FILMS_ID, d.PROD_YEAR, "
                           "(select count(*) from FILM_PROPERTIES p where p.ALL_FILMS_ID = f.ID and "
                           "coalesce(p.FRIEND_ID_LNK, 0) = 0 and coalesce(p.STATUS, 0) = 0) "
                           "from ALL_FILMS f left join TITLE_DETAILS d on d.ALL_FILMS_ID = f.ID"));
        q.open();
        while (!q.eof()) {
            StoredTitle t;
            t.id = q.field(0).toInt();
            t.name = q.field(1).toString();
            t.imdb = q.field(2).toInt() == kImdbArchive ? q.field(3).toInt() : 0;
            t.seen = static_cast<int16_t>(q.field(4).toInt());
            t.rating = static_cast<int16_t>(q.field(5).toInt());
            t.review = q.field(6).toInt() > 0;
            t.details.row = !q.field(7).isNull();
            t.year = q.field(8).toInt();
            t.owned = q.field(9).toInt() > 0;
            titles.insert(t.id, t);
            q.next();
        }
        q.close();
        if (forFilling) {
            q.setSql(QStringLiteral("select distinct ALL_FILMS_ID, NAME_ROLE from TITLE_NAMES"));
            q.open();
            while (!q.eof()) {
                const auto it = titles.find(q.field(0).toInt());
                if (it != titles.end())
                    it->details.roles |= static_cast<uint8_t>(1U << q.field(1).toUInt());
                q.next();
            }
            q.close();
            q.setSql(QStringLiteral("select ALL_FILMS_ID from TITLE_COVERS"));
            q.open();
            while (!q.eof()) {
                const auto it = titles.find(q.field(0).toInt());
                if (it != titles.end())
                    it->details.cover = true;
                q.next();
            }
            q.close();
        }
    } catch (...) {
        q.close();
        if (started)
            c.transaction.rollback();
        throw;
    }
    if (started)
        c.transaction.commit();
    return titles;
}

// The matching of one planning: the stored titles and the records planned so far.
class Matcher {
public:
    explicit Matcher(const QHash<int32_t, StoredTitle>& stored)
    {
        for (const StoredTitle& t : stored) {
            if (t.imdb != 0)
                m_imdb.insert(t.imdb, {t.id, -1});
            if (t.owned)
                m_names[titleKey(t.name)].append({t.year, t.imdb, {t.id, -1}});
        }
        // The oldest title first, whatever order the engine read them in.
        for (QList<NameCandidate>& list : m_names)
            std::sort(list.begin(), list.end(), [](const NameCandidate& a, const NameCandidate& b) {
                return a.target.titleId < b.target.titleId;
            });
    }

    std::optional<Target> byImdb(int32_t number) const
    {
        if (number == 0)
            return std::nullopt;
        const auto it = m_imdb.constFind(number);
        return it == m_imdb.constEnd() ? std::nullopt : std::optional<Target>(*it);
    }

    // A title of the same name and year; without a year, the one title of that name without
    // one. A title linked to another IMDb entry is another film.
    std::optional<Target> byName(const QString& key, int year, int32_t imdb) const
    {
        const auto it = m_names.constFind(key);
        if (it == m_names.constEnd())
            return std::nullopt;
        std::optional<Target> found;
        int count = 0;
        for (const NameCandidate& c : *it) {
            if (imdb != 0 && c.imdb != 0 && c.imdb != imdb)
                continue;
            if (c.year != year)
                continue;
            if (year != 0)
                return c.target;
            if (++count == 1)
                found = c.target;
        }
        return count == 1 ? found : std::nullopt;
    }

    void add(const QString& key, int year, int32_t imdb, Target target)
    {
        if (imdb != 0)
            m_imdb.insert(imdb, target);
        m_names[key].append({year, imdb, target});
    }

private:
    QHash<int32_t, Target> m_imdb;
    QHash<QString, QList<NameCandidate>> m_names;
};

PlannedAction matchedAction(ImportMatches matches)
{
    switch (matches) {
    case ImportMatches::Fill:
        return PlannedAction::Fill;
    case ImportMatches::Copy:
        return PlannedAction::AddCopy;
    case ImportMatches::Skip:
        break;
    }
    return PlannedAction::LeaveAlone;
}

QVariant nullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}

QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

QVariant nullTime()
{
    return QVariant(QMetaType(QMetaType::QDateTime));
}

} // namespace

int ImportPlan::added() const
{
    return static_cast<int>(std::count_if(
        rows.begin(), rows.end(), [](const PlannedRow& r) { return r.action == PlannedAction::New; }));
}

int ImportPlan::matched() const
{
    return static_cast<int>(rows.size()) - added();
}

ImportPlan planImport(TransferBatch batch, ImportMatches matches)
{
    requireWritableCatalogue();
    ImportPlan plan;
    plan.matches = matches;
    plan.skipped = std::move(batch.skipped);
    const QHash<int32_t, StoredTitle> stored = readStoredTitles(false);
    Matcher matcher(stored);
    // The records taken stay in the batch's list, moved up over the refused ones: a large
    // import is never held twice.
    plan.records = std::move(batch.records);
    plan.rows.reserve(plan.records.size());
    qsizetype taken = 0;
    for (qsizetype i = 0; i < plan.records.size(); ++i) {
        TransferRecord& record = plan.records[i];
        const QString reason = refusal(record);
        if (!reason.isEmpty()) {
            plan.skipped.append({record.source, record.line, reason});
            continue;
        }
        record.title = record.title.simplified();
        const QString key = titleKey(record.title);
        std::optional<Target> target = matcher.byImdb(record.imdbNumber);
        if (!target)
            target = matcher.byName(key, record.year, record.imdbNumber);

        PlannedRow row;
        row.record = static_cast<int>(taken);
        if (target && target->record < 0 && !stored.value(target->titleId).owned) {
            // Linked to a title that only friends' lists or deleted copies use: the user's
            // own copy of it, new to the user.
            row.action = PlannedAction::New;
            row.titleId = target->titleId;
            row.matchedName = stored.value(target->titleId).name;
            matcher.add(key, record.year, record.imdbNumber, {target->titleId, row.record});
        } else if (target) {
            row.action = matchedAction(matches);
            row.titleId = target->titleId;
            row.sameAsRecord = target->record;
            if (target->record >= 0) {
                TransferRecord& first = plan.records[target->record];
                row.matchedName = first.title;
                if (matches == ImportMatches::Fill)
                    mergeInto(first, record);
            } else {
                row.matchedName = stored.value(target->titleId).name;
            }
        } else {
            row.action = PlannedAction::New;
            matcher.add(key, record.year, record.imdbNumber, {0, row.record});
        }
        plan.rows.append(row);
        if (taken != i)
            plan.records[taken] = std::move(record);
        ++taken;
    }
    plan.records.resize(taken);
    return plan;
}

struct CatalogueImport::Work {
    const ImportPlan& plan;
    ImportOptions options;
    CoverMaker covers;
    int next = 0;
    bool open = false;
    bool ended = false;
    quint64 transactionSerial = 0;
    ImportSummary summary;
    QHash<int32_t, StoredTitle> stored;
    std::optional<TitleDetailsWriter> details;
    QList<int32_t> newTitles;        // by record: the title it made
    QHash<QString, int32_t> folders; // by path, folded names joined by '/'
    QHash<QPair<int32_t, QString>, int32_t> folderChildren;
    QHash<QString, int32_t> friends; // confirmed friends by name
    QDateTime now = QDateTime::currentDateTime();

    Work(const ImportPlan& p, ImportOptions o, CoverMaker c)
        : plan(p)
        , options(std::move(o))
        , covers(std::move(c))
    {
    }

    void begin();
    void writeRow(const PlannedRow& row);
    int32_t addTitle(const TransferRecord& r);
    void fillTitle(int32_t titleId, const TransferRecord& r);
    void addCopy(int32_t titleId, const TransferRecord& r);
    void addCover(int32_t titleId, const TransferRecord& r);
    int32_t folderFor(const QStringList& path);
    void rollback();
};

void CatalogueImport::Work::begin()
{
    requireWritableCatalogue();
    Catalogue& c = catalogue();
    if (c.transaction.active())
        c.transaction.commit();
    c.query.close();
    c.transaction.start();
    open = true;
    transactionSerial = c.transaction.serial();
    noteFilmListChange();
    CatalogueQuery& q = c.query;
    stored = readStoredTitles(plan.matches == ImportMatches::Fill);
    details.emplace(q);
    newTitles.fill(0, plan.records.size());
    q.setSql(QStringLiteral("select FOLDER_ID, FOLDER_NAME_U, FOLDER_PARENT from FOLDERS_BASE"));
    q.open();
    while (!q.eof()) {
        folderChildren.insert({q.field(2).toInt(), foldCase(q.field(1).toString())}, q.field(0).toInt());
        q.next();
    }
    q.close();
    q.setSql(QStringLiteral("select FRIEND_ID, NICNAME_U from Friend_Table where FRIEND_ID<>0 AND Added=2"));
    q.open();
    while (!q.eof()) {
        friends.insert(q.field(1).toString(), q.field(0).toInt());
        q.next();
    }
    q.close();
    summary.added = plan.added();
    summary.matched = plan.matched();
    summary.skipped = plan.skippedCount();
}

void CatalogueImport::Work::writeRow(const PlannedRow& row)
{
    const TransferRecord& r = plan.records[row.record];
    const int32_t title = row.sameAsRecord >= 0 ? newTitles[row.sameAsRecord] : row.titleId;
    switch (row.action) {
    case PlannedAction::New:
        if (title != 0) {
            fillTitle(title, r);
            newTitles[row.record] = title;
        } else {
            newTitles[row.record] = addTitle(r);
        }
        addCopy(newTitles[row.record], r);
        break;
    case PlannedAction::Fill:
        // A record of a title made by this import was merged into the one that made it.
        if (row.sameAsRecord < 0)
            fillTitle(title, r);
        break;
    case PlannedAction::AddCopy:
        addCopy(title, r);
        break;
    case PlannedAction::LeaveAlone:
        break;
    }
}

int32_t CatalogueImport::Work::addTitle(const TransferRecord& r)
{
    CatalogueQuery& q = catalogue().query;
    q.setSql(
        QStringLiteral("insert into ALL_FILMS (ID, NAME_U, ARCHIV_ID, ID_IN_ARCHIV, FILM_SEE, FILM_RATING, "
                       "FILM_REVIEW_U) values (gen_id(ID_GEN, 1), :val1, :val2, :val3, :val4, :val5, :val6) "
                       "returning ID"));
    q.bind(0, r.title);
    q.bind(1, r.imdbNumber != 0 ? QVariant(kImdbArchive) : nullInt());
    q.bind(2, r.imdbNumber != 0 ? QVariant(r.imdbNumber) : nullInt());
    q.bind(3, r.seen.value_or(false) ? 1 : 0);
    q.bind(4, r.rating);
    q.bind(5, r.review);
    q.open();
    const int32_t id = q.field(0).toInt();
    q.close();
    details->add(id, detailsOf(r));
    addCover(id, r);
    return id;
}

void CatalogueImport::Work::fillTitle(int32_t titleId, const TransferRecord& r)
{
    StoredTitle& t = stored[titleId];
    CatalogueQuery& q = catalogue().query;
    if (r.imdbNumber != 0 && t.imdb == 0) {
        q.setSql(QStringLiteral("update ALL_FILMS set ARCHIV_ID=:val1, ID_IN_ARCHIV=:val2 where ID=:val3"));
        q.bind(0, kImdbArchive);
        q.bind(1, r.imdbNumber);
        q.bind(2, titleId);
        q.execute();
        t.imdb = r.imdbNumber;
    }
    if (t.seen == 0 && r.seen.value_or(false))
        t.seen = 1;
    if (t.rating == 0)
        t.rating = static_cast<int16_t>(r.rating);
    q.setSql(QStringLiteral("update ALL_FILMS set FILM_SEE=:val1, FILM_RATING=:val2, "
                            "FILM_REVIEW_U=coalesce(nullif(FILM_REVIEW_U, ''), :val3) where ID=:val4"));
    q.bind(0, t.seen);
    q.bind(1, t.rating);
    q.bind(2, r.review.isEmpty() ? nullText() : QVariant(r.review));
    q.bind(3, titleId);
    q.execute();
    t.review = t.review || !r.review.isEmpty();
    details->fill(titleId, detailsOf(r), t.details);
    if (!t.details.cover)
        addCover(titleId, r);
}

void CatalogueImport::Work::addCover(int32_t titleId, const TransferRecord& r)
{
    if (r.cover.isEmpty() || !covers)
        return;
    QByteArray cover;
    QByteArray thumbnail;
    if (!covers(r.cover, &cover, &thumbnail))
        return;
    details->addCover(titleId, cover, thumbnail);
    stored[titleId].details.cover = true;
    ++summary.covers;
}

int32_t CatalogueImport::Work::folderFor(const QStringList& path)
{
    QString key;
    int32_t parent = 0;
    for (const QString& part : path) {
        const QString name = part.simplified();
        if (name.isEmpty())
            continue;
        key += QLatin1Char('/') + foldCase(name);
        const auto known = folders.constFind(key);
        if (known != folders.constEnd()) {
            parent = *known;
            continue;
        }
        const QPair<int32_t, QString> child{parent, foldCase(name)};
        int32_t id = folderChildren.value(child);
        if (id == 0) {
            // Joins the import's transaction.
            id = InsertFolder(name, parent, kImportFolderImage);
            folderChildren.insert(child, id);
        }
        folders.insert(key, id);
        parent = id;
    }
    return parent;
}

void CatalogueImport::Work::addCopy(int32_t titleId, const TransferRecord& r)
{
    QStringList path = options.folder;
    path += r.folderPath;
    const int32_t folder = folderFor(path);
    CatalogueQuery& q = catalogue().query;
    q.setSql(QStringLiteral(
        "insert into FILM_PROPERTIES (ALL_FILMS_ID, STATUS, FILM_TYPE, MARKER, ACCESS_RIGHTS, "
        "QUALITY_RATING, "
        "DEVICE_COUNT, FOLDER_BASE_ID, ADD_DATE, FRIEND_ID_LNK, TAKE_FRIEND_NAME_U, TAKE_FRIEND_ID, "
        "TAKE_DATE) "
        "values (:val1, 0, :val2, :val3, :val4, :val5, :val6, :val7, :val8, 0, :val9, :val10, :val11)"));
    q.bind(0, titleId);
    q.bind(1, r.filmType.value_or(options.medium.value_or(0)));
    q.bind(2, r.marker.value_or(0));
    q.bind(3, r.accessRights.value_or(0));
    q.bind(4, r.quality.value_or(0));
    q.bind(5, r.mediaCount.value_or(1));
    q.bind(6, folder != 0 ? QVariant(folder) : nullInt());
    q.bind(7, r.dateAdded.isValid() ? r.dateAdded : now);
    const QString borrower = r.borrower.simplified();
    if (borrower.isEmpty()) {
        q.bind(8, nullText());
        q.bind(9, nullInt());
        q.bind(10, nullTime());
    } else {
        q.bind(8, borrower);
        q.bind(9, friends.value(borrower, 0));
        q.bind(10, r.lentOn.isValid() ? r.lentOn.startOfDay() : now);
    }
    q.execute();
}

void CatalogueImport::Work::rollback()
{
    if (!open)
        return;
    open = false;
    ended = true;
    Catalogue& c = catalogue();
    c.query.close();
    if (c.transaction.active() && c.transaction.serial() == transactionSerial) {
        try {
            c.transaction.rollback();
        } catch (const CatalogueError& error) {
            qWarning().noquote() << "import not rolled back:" << error.message();
            c.transaction.forget();
        }
    }
    noteFilmListChange();
}

CatalogueImport::CatalogueImport(const ImportPlan& plan, ImportOptions options, CoverMaker covers)
    : m_work(std::make_unique<Work>(plan, std::move(options), std::move(covers)))
{
}

CatalogueImport::~CatalogueImport()
{
    m_work->rollback();
}

int CatalogueImport::step(int maxRows)
{
    Work& w = *m_work;
    if (w.ended)
        throw CatalogueError(Txt(TextId::ErrImportEnded));
    try {
        if (!w.open)
            w.begin();
        Catalogue& c = catalogue();
        if (!c.transaction.active() || c.transaction.serial() != w.transactionSerial)
            throw CatalogueError(Txt(TextId::ErrImportEnded));
        const int end = std::min<int>(static_cast<int>(w.plan.rows.size()), w.next + std::max(1, maxRows));
        for (; w.next < end; ++w.next)
            w.writeRow(w.plan.rows[w.next]);
    } catch (...) {
        w.rollback();
        throw;
    }
    return w.next;
}

bool CatalogueImport::atEnd() const
{
    return m_work->next >= total();
}

int CatalogueImport::total() const
{
    return static_cast<int>(m_work->plan.rows.size());
}

ImportSummary CatalogueImport::finish()
{
    Work& w = *m_work;
    while (!w.open || !atEnd())
        step(1000);
    try {
        catalogue().query.close();
        catalogue().transaction.commit();
    } catch (...) {
        w.rollback();
        throw;
    }
    w.open = false;
    w.ended = true;
    noteFilmListChange();
    return w.summary;
}

void CatalogueImport::cancel()
{
    m_work->rollback();
}

ImportSummary runImport(const ImportPlan& plan, const ImportOptions& options, const CoverMaker& covers)
{
    CatalogueImport import(plan, options, covers);
    return import.finish();
}
