#include "TellicoReader.h"

#include "FieldValues.h"
#include "TransferRefusal.h"
#include "ZipArchive.h"

#include "core/ReplaceableTexts.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <optional>

namespace {

constexpr int64_t kMaxXmlBytes = int64_t{200} * 1024 * 1024; // as a ZIP member may unpack to
constexpr int kVideoCollection = 3;
const QString kDataMember = QStringLiteral("tellico.xml");
const QString kImageFolder = QStringLiteral("images/");

[[noreturn]] void refuse(TextId id, const QStringList& args)
{
    throw TransferRefusal(formatText(Txt(id), args));
}

// The film-type code of a Tellico medium; its built-in table is DVD, CD, File, VHS, and no
// entry fits Blu-ray or HD DVD.
std::optional<int16_t> filmTypeOfMedium(const QString& medium)
{
    static const QHash<QString, int16_t> codes{
        {QStringLiteral("dvd"), 0},  {QStringLiteral("vcd"), 1},  {QStringLiteral("cd"), 1},
        {QStringLiteral("divx"), 2}, {QStringLiteral("file"), 2}, {QStringLiteral("vhs"), 3},
    };
    const auto found = codes.constFind(medium.trimmed().toLower());
    if (found == codes.constEnd())
        return std::nullopt;
    return *found;
}

// A field's text as a reason quotes it: a long one cut short.
QString shown(const QString& text)
{
    constexpr qsizetype kLongest = 60;
    return text.size() <= kLongest ? text : text.left(kLongest) + u'…';
}

struct Loan {
    QString entryId;
    QString borrower;
    QDate lentOn;
    QDate dueOn;
};

// The entry being read: its record, and what is resolved once the whole file is read.
struct Entry {
    TransferRecord record;
    QString id;
    QString coverId;
    QString skipReason; // the first problem found; the entry is skipped when set
    int depth = 0;      // of the <entry> element
    int castColumn = 0;
    int createdYear = 0;
    int createdMonth = 0;
    int createdDay = 0;
};

class TellicoParser {
public:
    TellicoParser(const QByteArray& xml, const QString& source)
        : m_xml(xml)
        , m_source(source)
    {
    }

    TransferBatch parse();
    // The ids of the covers wanted, parallel to the batch's records, and the images the
    // file itself holds.
    const QStringList& coverIds() const { return m_coverIds; }
    const QHash<QString, QByteArray>& inlineImages() const { return m_images; }

private:
    void startElement();
    void endElement();
    void entryField(const QString& leaf);
    void finishEntry();
    void takeLoans();
    void setSkip(TextId id, const QStringList& values)
    {
        if (m_entry->skipReason.isEmpty())
            m_entry->skipReason = formatText(Txt(id), values);
    }
    int depth() const { return static_cast<int>(m_path.size()); }
    QString parent(int up) const { return depth() > up ? m_path.at(depth() - 1 - up) : QString(); }

    QXmlStreamReader m_xml;
    QString m_source;
    TransferBatch m_batch;
    QStringList m_path;
    QString m_text;
    int m_collectionDepth = 0; // 0: not inside the collection read
    bool m_collectionSeen = false;
    bool m_hasSeenField = false;
    std::optional<Entry> m_entry;
    QStringList m_coverIds;
    QHash<QString, int> m_recordOfEntry;
    QHash<QString, QByteArray> m_images;
    QString m_imageId;
    QString m_borrower;
    QList<Loan> m_loans;
};

TransferBatch TellicoParser::parse()
{
    while (!m_xml.atEnd()) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::DTD:
            // Tellico names its DTD and declares nothing; anything declared here could expand.
            if (!m_xml.entityDeclarations().isEmpty() || m_xml.text().contains(u'['))
                refuse(TextId::ErrImportTellicoEntities, {m_source});
            break;
        case QXmlStreamReader::EntityReference:
            refuse(TextId::ErrImportTellicoEntities, {m_source});
        case QXmlStreamReader::StartElement:
            startElement();
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::Characters:
            if (m_entry || m_collectionDepth)
                m_text += m_xml.text();
            break;
        default:
            break;
        }
    }
    if (m_xml.hasError())
        refuse(TextId::ErrImportTellicoXml,
               {m_source, QString::number(m_xml.lineNumber()), m_xml.errorString()});
    if (!m_collectionSeen)
        refuse(TextId::ErrImportTellicoNotTellico, {m_source});
    takeLoans();
    return std::move(m_batch);
}

void TellicoParser::startElement()
{
    const QString name = m_xml.name().toString();
    m_path.append(name);
    m_text.clear();
    if (depth() == 1) {
        if (name != u"tellico")
            refuse(TextId::ErrImportTellicoNotTellico, {m_source});
        return;
    }
    const QXmlStreamAttributes attributes = m_xml.attributes();
    if (depth() == 2 && name == u"collection") {
        if (m_collectionSeen)
            return; // a file holds one collection; others are left alone
        m_collectionSeen = true;
        if (attributes.value(QLatin1String("type")).toInt() != kVideoCollection)
            refuse(TextId::ErrImportTellicoNotVideo,
                   {attributes.value(QLatin1String("title")).toString(), m_source});
        m_collectionDepth = depth();
        return;
    }
    if (m_entry) {
        if (name == u"cast" && parent(1) == u"casts")
            m_entry->castColumn = 0;
        return;
    }
    if (m_collectionDepth && depth() == m_collectionDepth + 1 && name == u"entry") {
        m_entry.emplace();
        m_entry->depth = depth();
        m_entry->id = attributes.value(QLatin1String("id")).toString();
        m_entry->record.source = m_source;
        m_entry->record.line = static_cast<int>(m_xml.lineNumber());
        return;
    }
    if (m_collectionDepth && name == u"image" && parent(1) == u"images")
        m_imageId = attributes.value(QLatin1String("id")).toString();
    if (m_collectionDepth && name == u"field" && parent(1) == u"fields" &&
        attributes.value(QLatin1String("name")) == u"seen")
        m_hasSeenField = true;
    // The borrowers come inside the collection or after it.
    if (name == u"borrower" && parent(1) == u"borrowers") {
        m_borrower = attributes.value(QLatin1String("name")).toString().trimmed();
    } else if (name == u"loan" && parent(1) == u"borrower") {
        m_loans.append(
            Loan{attributes.value(QLatin1String("entryRef")).toString(), m_borrower,
                 QDate::fromString(attributes.value(QLatin1String("loanDate")).toString(), Qt::ISODate),
                 QDate::fromString(attributes.value(QLatin1String("dueDate")).toString(), Qt::ISODate)});
    }
}

void TellicoParser::endElement()
{
    const QString leaf = m_path.last();
    if (m_entry) {
        if (depth() == m_entry->depth)
            finishEntry();
        else
            entryField(leaf);
    } else if (m_collectionDepth && leaf == u"image" && parent(1) == u"images") {
        m_images.insert(m_imageId, QByteArray::fromBase64(m_text.toLatin1()));
    } else if (depth() == m_collectionDepth) {
        m_collectionDepth = 0;
    }
    m_text.clear();
    m_path.removeLast();
}

void TellicoParser::entryField(const QString& leaf)
{
    Entry& entry = *m_entry;
    TransferRecord& record = entry.record;
    const QString text = m_text.trimmed();
    const int level = depth() - entry.depth; // 1: a field of the entry, 2: an item of a list field

    if (level == 1) {
        if (leaf == u"title") {
            record.title = text;
        } else if (leaf == u"year" && !text.isEmpty()) {
            if (const std::optional<int> year = parseYear(text))
                record.year = *year;
            else
                setSkip(TextId::ErrImportYear,
                        {shown(text), QString::number(kTransferMinYear), QString::number(transferMaxYear())});
        } else if (leaf == u"medium") {
            record.filmType = filmTypeOfMedium(text);
        } else if (leaf == u"running-time" && !text.isEmpty()) {
            if (const std::optional<int> minutes = parseRuntime(text))
                record.runtimeMinutes = *minutes;
            else
                setSkip(TextId::ErrImportRuntime, {shown(text), QString::number(kTransferMaxRuntime)});
        } else if (leaf == u"plot") {
            record.plot = text;
        } else if (leaf == u"rating" && !text.isEmpty()) {
            bool ok = false;
            const int stars = text.toInt(&ok);
            if (!ok || stars < 1 || stars > 5)
                setSkip(TextId::ErrImportTellicoBadRating, {shown(text)});
            else
                record.rating = stars * 2;
        } else if (leaf == u"seen") {
            record.seen = text.compare(u"true", Qt::CaseInsensitive) == 0;
        } else if (leaf == u"cover") {
            entry.coverId = text;
        } else if (leaf == u"imdb") {
            record.imdbNumber = parseImdbId(text).value_or(0);
        }
        return;
    }

    const QString list = parent(1);
    if (level == 2 && !text.isEmpty()) {
        if (list == u"genres" && leaf == u"genre")
            record.genres.append(text);
        else if (list == u"directors" && leaf == u"director")
            record.directors.append(text);
        else if (list == u"writers" && leaf == u"writer")
            record.writers.append(text);
        else if (list == u"nationalitys" && leaf == u"nationality")
            record.countries.append(text);
        else if (list == u"cdate" && leaf == u"year")
            entry.createdYear = text.toInt();
        else if (list == u"cdate" && leaf == u"month")
            entry.createdMonth = text.toInt();
        else if (list == u"cdate" && leaf == u"day")
            entry.createdDay = text.toInt();
    } else if (level == 3 && leaf == u"column" && list == u"cast" && parent(2) == u"casts") {
        // A cast row is the actor, then the role.
        if (entry.castColumn++ == 0 && !text.isEmpty())
            record.cast.append(text);
    }
}

void TellicoParser::finishEntry()
{
    Entry entry = std::move(*m_entry);
    m_entry.reset();
    TransferRecord& record = entry.record;
    if (record.title.isEmpty())
        entry.skipReason = formatTxt(TextId::ErrImportTellicoNoTitle, entry.id);
    if (!entry.skipReason.isEmpty()) {
        m_batch.skipped.append({m_source, record.line, entry.skipReason});
        return;
    }
    if (!record.seen && m_hasSeenField)
        record.seen = false; // the collection has the field and the entry left it unticked
    const QDate created(entry.createdYear, entry.createdMonth, entry.createdDay);
    if (created.isValid())
        record.dateAdded = QDateTime(created, QTime(0, 0));
    if (!entry.id.isEmpty() && !m_recordOfEntry.contains(entry.id))
        m_recordOfEntry.insert(entry.id, static_cast<int>(m_batch.records.size()));
    m_batch.records.append(std::move(record));
    m_coverIds.append(entry.coverId);
}

void TellicoParser::takeLoans()
{
    for (const Loan& loan : std::as_const(m_loans)) {
        const auto found = m_recordOfEntry.constFind(loan.entryId);
        if (found == m_recordOfEntry.constEnd() || loan.borrower.isEmpty())
            continue;
        TransferRecord& record = m_batch.records[*found];
        record.borrower = loan.borrower;
        record.lentOn = loan.lentOn;
        record.dueOn = loan.dueOn;
    }
}

TransferBatch readXml(const QByteArray& xml, const QString& source, ZipArchive* archive)
{
    TellicoParser parser(xml, source);
    TransferBatch batch = parser.parse();
    // Covers are found by the id the entry names: a member of images/ or an image of the file.
    for (qsizetype i = 0; i < batch.records.size(); ++i) {
        const QString& id = parser.coverIds().at(i);
        if (id.isEmpty())
            continue;
        if (archive && archive->contains(kImageFolder + id))
            batch.records[i].cover = archive->read(kImageFolder + id);
        else
            batch.records[i].cover = parser.inlineImages().value(id);
    }
    return batch;
}

TransferBatch readArchive(ZipArchive archive, const QString& source)
{
    if (!archive.contains(kDataMember))
        refuse(TextId::ErrImportTellicoNoXml, {source});
    return readXml(archive.read(kDataMember), source, &archive);
}

} // namespace

TransferBatch readTellico(const QByteArray& bytes, const QString& source)
{
    if (ZipArchive::looksLikeZip(bytes))
        return readArchive(ZipArchive::fromBytes(bytes, source), source);
    if (bytes.size() > kMaxXmlBytes)
        refuse(TextId::ErrImportFileTooLarge, {source, QString::number(kMaxXmlBytes / (1024 * 1024))});
    return readXml(bytes, source, nullptr);
}

TransferBatch readTellicoFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(TextId::ErrImportFileUnreadable, {path, file.errorString()});
    const QByteArray head = file.peek(4);
    if (ZipArchive::looksLikeZip(head)) {
        file.close();
        return readArchive(ZipArchive::fromFile(path), path);
    }
    if (file.size() > kMaxXmlBytes)
        refuse(TextId::ErrImportFileTooLarge, {path, QString::number(kMaxXmlBytes / (1024 * 1024))});
    return readXml(file.readAll(), path, nullptr);
}
