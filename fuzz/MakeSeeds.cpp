// Writes the seed inputs of the fuzz targets: a few valid frames, wire records and status
// replies. Run it with the corpus folder (fuzz/corpus) to rebuild the committed seeds.

#include "messaging/ContactListRecords.h"
#include "messaging/Frame.h"
#include "messaging/FriendFilmsRecords.h"
#include "messaging/LoginBlock.h"
#include "messaging/OwnListRecords.h"
#include "messaging/RegistrationRecords.h"
#include "messaging/ServerStatusRecord.h"
#include "messaging/Wire.h"
#include "transfer/ZipWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {
// Answers false when the folder cannot be made, the file cannot be opened or fewer bytes are taken
// than were given. A folder that already exists is no failure, and truncating keeps the tail of a
// longer, older seed out of the new one.
bool write(const QDir& root, const QString& target, const QString& name, const QByteArray& bytes)
{
    if (!root.mkpath(target))
        return false;
    QFile file(root.filePath(target + QLatin1Char('/') + name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Fields not set here, replyData among them, keep the defaults of Frame; a seed that needs another
// value changes the returned frame before encoding it.
Frame frame(FrameKind kind, qint32 code, const QByteArray& payload)
{
    Frame f;
    f.kind = kind;
    f.code = code;
    f.queue = QStringLiteral("Main");
    f.payload = payload;
    return f;
}

// One fixed account for all seeds that carry a login, so that their login bytes do not differ from
// run to run.
LoginBlock login()
{
    LoginBlock block;
    block.uniqueCode = 1234567;
    block.password = QStringLiteral("пароль42");
    return block;
}

// Fields in the order the wire target's operation bytes ask for them.
QByteArray wireSequence()
{
    // Each step is an operation byte followed by just what readSequence in the wire target reads
    // for it, so one missing or extra byte would shift all later operations. The views are given
    // their length because a view made from the bare literal "\x00" would end before its zero byte
    // and be empty.
    WireWriter out;
    out.writeBytes(QByteArrayView("\x00", 1)); // int16
    out.writeInt16(-2);
    out.writeBytes(QByteArrayView("\x01", 1)); // int32
    out.writeInt32(100);
    out.writeBytes(QByteArrayView("\x02", 1)); // double
    out.writeDouble(45000.5);
    out.writeBytes(QByteArrayView("\x03", 1)); // date-time
    out.writeDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)));
    // The reader adds one to the count byte, so 9 stands for the 10 units written next.
    out.writeBytes(QByteArrayView("\x04\x09", 2)); // fixed text of 10 units
    out.writeFixedText(QStringLiteral("Сталкер"), 10);
    out.writeBytes(QByteArrayView("\x05", 1)); // short text
    out.writeShortText(QStringLiteral("Solaris"));
    // Here the count byte is taken as it is: 3 is followed by three bytes of padding.
    out.writeBytes(QByteArrayView("\x06\x03", 2)); // skip 3
    out.writePadding(3);
    out.writeBytes(QByteArrayView("\x07", 1)); // login block
    login().write(out);
    return out.data();
}

// The notice, the address and the number are the parts in which the status seeds differ; the login
// is the same in each.
TServerStatus status(const QString& notice, const QString& address, qint32 number)
{
    TServerStatus s;
    s.login = login();
    s.notice = notice;
    s.address = address;
    s.noticeNumber = number;
    return s;
}

// A contact-list reply: the head, then one entry per code with the given status.
QByteArray contacts(const QList<QPair<qint32, qint16>>& entries)
{
    WireWriter out;
    out.writePadding(TMM_GetContactList::kSize);
    // An entry is laid down field by field: the name, two bytes of padding, the code, the status
    // and two more bytes of padding. Changing the order or a padding moves the fields that follow
    // and the start of each later entry.
    for (const auto& [code, status] : entries) {
        out.writeFixedText(QStringLiteral("Друг %1").arg(code), TContactEntry::kNameUnits);
        out.writePadding(2);
        out.writeInt32(code);
        out.writeInt16(status);
        out.writePadding(2);
    }
    return out.data();
}
// A request as the requests target takes it: the byte that picks the decoder, then the payload.
QByteArray request(char code, const QByteArray& payload)
{
    // The count comes first in this constructor, so this is a single byte holding the code. The
    // requests target takes that byte modulo 8, which leaves 1 to 7 as they are.
    return QByteArray(1, code) + payload;
}

QByteArray registration()
{
    TRegistrationRequest r;
    r.nickname = QStringLiteral("Тарковский");
    r.password = QStringLiteral("solaris72");
    r.email = QStringLiteral("a@example.org");
    r.news = true;
    return r.encode();
}

QByteArray upload()
{
    // Three copies share two titles: 10 + id % 2 gives 10 for copies 2 and 4, and 11 for copy 3.
    // The second loop adds exactly these two films, so no copy refers to a title the batch lacks.
    TAllFilms batch;
    for (qint32 id : {2, 3, 4}) {
        TPropertiesSend p;
        p.propertiesId = id;
        p.titleId = 10 + id % 2;
        p.status = 0;
        p.filmType = 1;
        p.dateAdded = 46000.5;
        p.borrowerName = QStringLiteral("Вера");
        batch.properties.append(p);
    }
    for (qint32 id : {10, 11}) {
        TFilmSend f;
        f.id = id;
        f.name = QStringLiteral("Сталкер %1").arg(id);
        // One film has a review and the other none, so the batch holds both a film record followed
        // by review text and one without it.
        f.review = id == 10 ? QStringLiteral("Зона") : QString();
        batch.films.append(f);
    }
    return encodeOwnListBatch(login(), batch);
}

QByteArray friendFilms()
{
    TFriendFilmsHeader h;
    h.login = login();
    h.friendId = 7654321;
    h.lastId = 250;
    h.updateDate = 46000.25;
    return h.encode();
}

// A Tellico video collection with one entry of every field read, its cover inline or not.
QByteArray tellicoXml(bool inlineCover)
{
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE tellico PUBLIC \"-//Robby Stephenson/DTD Tellico V11.0//EN\" "
        "\"http://periapsis.org/tellico/dtd/v11/tellico.dtd\">\n"
        "<tellico xmlns=\"http://periapsis.org/tellico/\" syntaxVersion=\"11\">\n"
        "<collection title=\"Фильмы\" type=\"3\">\n"
        "<fields><field name=\"seen\" title=\"Seen\" type=\"4\" category=\"Personal\"/></fields>\n"
        "<entry id=\"1\"><title>Сталкер</title><year>1979</year><medium>DVD</medium>"
        "<genres><genre>Drama</genre></genres><directors><director>A. T.</director></directors>"
        "<casts><cast><column>A. K.</column><column>Stalker</column></cast></casts>"
        "<nationalitys><nationality>USSR</nationality></nationalitys><running-time>161</running-time>"
        "<plot>Into the Zone &amp; back.</plot><rating>5</rating><seen>true</seen>"
        "<imdb>https://www.imdb.com/title/tt0079944/</imdb><cover>1.png</cover>"
        "<cdate calendar=\"gregorian\"><year>2024</year><month>2</month><day>29</day></cdate></entry>\n"
        "<entry id=\"2\"><title>Solaris</title><year>1972</year><medium>VHS</medium></entry>\n";
    if (inlineCover)
        xml += "<images><image id=\"1.png\" format=\"PNG\">" + QByteArray("cover").toBase64() +
               "</image></images>\n";
    xml +=
        "<borrowers><borrower name=\"Анна\" uid=\"b\"><loan uid=\"l\" entryRef=\"2\" loanDate=\"2024-03-01\" "
        "dueDate=\"2024-03-15\"/></borrower></borrowers>\n"
        "</collection>\n</tellico>\n";
    return xml;
}

const QByteArray kLetterboxdWatched =
    "Date,Name,Year,Letterboxd URI\n2020-01-05,Stalker,1979,https://boxd.it/a\n";
const QByteArray kLetterboxdDiary = "Date,Name,Year,Letterboxd URI,Rating,Rewatch,Tags,Watched Date\n"
                                    "2022-05-06,Stalker,1979,https://boxd.it/d,4.5,Yes,\"a, b\",2022-05-05\n";
const QByteArray kLetterboxdReviews =
    "Date,Name,Year,Letterboxd URI,Rating,Rewatch,Review,Tags,Watched Date\n"
    "2023-06-08,Stalker,1979,https://boxd.it/r,5,,\"Long\n\"\"look\"\"\",,2023-06-07\n";
const QByteArray kLetterboxdRatings =
    "Date,Name,Year,Letterboxd URI,Rating\n2020-01-06,Solaris,1972,https://boxd.it/s,0.5\n";
const QByteArray kLetterboxdWatchlist =
    "Date,Name,Year,Letterboxd URI\n2024-01-01,Nostalghia,1983,https://boxd.it/w\n";
const QByteArray kLetterboxdImport =
    "Title,Year,imdbID,tmdbID,WatchedDate,Rating,Rating10,Review,Tags,Rewatch,Directors\n"
    "Stalker,1979,tt0079944,1398,2024-02-29,4.5,9,Zone.,,false,\"A. T., B. C.\"\n";

// CSV files as the formats and spreadsheets write them, and the quoting a reader gets wrong.
QList<QPair<QString, QByteArray>> csvSeeds()
{
    return {
        {QStringLiteral("imdb-ratings"),
         QByteArrayLiteral(
             "Const,Your Rating,Date Rated,Title,Original Title,URL,Title Type,IMDb Rating,"
             "Runtime (mins),Year,Genres,Num Votes,Release Date,Directors\r\n"
             "tt0079944,9,2023-05-01,Stalker,\xD0\xA1\xD1\x82\xD0\xB0\xD0\xBB\xD0\xBA\xD0\xB5"
             "\xD1\x80,https://www.imdb.com/title/tt0079944/,Movie,8.0,162,1979,\"Drama, Sci-Fi\","
             "150000,1979-05-25,Andrei Tarkovsky\r\n")},
        {QStringLiteral("imdb-list"),
         QByteArrayLiteral(
             "Position,Const,Created,Modified,Description,Title,URL,Title Type,IMDb Rating,"
             "Runtime (mins),Year,Genres,Num Votes,Release Date,Directors,Your Rating,Date Rated\n"
             "1,tt0047478,2022-11-30,2022-11-30,\"Long, \"\"epic\"\"\nand fine\",Seven Samurai,"
             "https://www.imdb.com/title/tt0047478/,Movie,8.6,207,1954,\"Action, Drama\",350000,"
             "1954-04-26,Akira Kurosawa,10,2022-11-30\n")},
        {QStringLiteral("semicolon-bom"),
         QByteArrayLiteral("\xEF\xBB\xBFTitle;Year;Folder;Seen\r\n=cmd;1999;A / B;yes\r\n;;;\r\n")},
        {QStringLiteral("windows-1251-tab"),
         QByteArrayLiteral("\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5\t\xC3\xEE\xE4\r\n\xA8\xEB\xEA\xE8\t2011\r\n")},
        {QStringLiteral("letterboxd-import"),
         QByteArrayLiteral("sep=,\nTitle,Year,imdbID,Directors,WatchedDate,Rating10,Review\n"
                           "Mirror,1975,tt0072443,Andrei Tarkovsky,2020-02-29,10,\"a\r\nb\"\n")},
        {QStringLiteral("broken-quote"), QByteArrayLiteral("Name,Year\nA,1\n\"B,2\nC,3\n")},
    };
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString frames = QStringLiteral("reelbook_fuzz_frame");
    const QString wire = QStringLiteral("reelbook_fuzz_wire");
    const QString replies = QStringLiteral("reelbook_fuzz_status");
    const QString requests = QStringLiteral("reelbook_fuzz_requests");
    const QString tellico = QStringLiteral("reelbook_fuzz_tellico");
    const QString letterboxd = QStringLiteral("reelbook_fuzz_letterboxd");
    Frame wanted = frame(FrameKind::Request, 3, login().encode());
    wanted.replyData = true;
    const struct {
        QString target;
        QString name;
        QByteArray bytes;
    } seeds[] = {
        {frames, QStringLiteral("request"), encodeFrame(wanted)},
        {frames, QStringLiteral("upload"),
         encodeFrame(frame(FrameKind::Request, 5, wireSequence().repeated(4)))},
        {frames, QStringLiteral("reply"), encodeFrame(frame(FrameKind::Reply, 1, QByteArray(300, 'r')))},
        {frames, QStringLiteral("empty-reply"), encodeFrame(frame(FrameKind::Reply, 1, {}))},
        {frames, QStringLiteral("error"),
         encodeFrame(frame(FrameKind::Error, 2, QByteArrayLiteral("no such queue")))},
        {wire, QStringLiteral("login"), login().encode()},
        {wire, QStringLiteral("fields"), wireSequence()},
        {wire, QStringLiteral("login-and-fields"), login().encode() + wireSequence()},
        {replies, QStringLiteral("no-news"), status({}, {}, 0).encode()},
        {replies, QStringLiteral("move"),
         status({}, QStringLiteral("catalogue.example.org:4038"), 0).encode()},
        {replies, QStringLiteral("notice"),
         status(QStringLiteral("Новости"), QStringLiteral("https://example.org/n/7"), 7).encode()},
        {replies, QStringLiteral("short"), status({}, {}, 0).encode().left(60)},
        {QStringLiteral("reelbook_fuzz_contacts"), QStringLiteral("statuses"),
         contacts({{11, 0}, {12, 1}, {13, 2}, {14, 3}, {15, 4}, {16, 7}})},
        {QStringLiteral("reelbook_fuzz_contacts"), QStringLiteral("short-entry"),
         contacts({{21, 3}, {22, 3}}).left(60 + 252 + 100)},
        {requests, QStringLiteral("registration"), request(1, registration())},
        {requests, QStringLiteral("addition"),
         request(2, TMM_GetContactList{login(), 1, 7654321, {}}.encode())},
        {requests, QStringLiteral("contacts"), request(3, TMM_GetContactList{login(), 0, 0, {}}.encode())},
        {requests, QStringLiteral("deletion"),
         request(4, TMM_GetContactList{login(), 1, 7654321, {}}.encode())},
        {requests, QStringLiteral("upload"), request(5, upload())},
        {requests, QStringLiteral("friend-films"), request(6, friendFilms())},
        {requests, QStringLiteral("status"), request(7, status({}, {}, 0).encode())},
        {tellico, QStringLiteral("bare.xml"), tellicoXml(true)},
        {tellico, QStringLiteral("films.tc"),
         zipArchiveOf({{QStringLiteral("tellico.xml"), tellicoXml(false)},
                       {QStringLiteral("images/1.png"), "cover"}})},
        {letterboxd, QStringLiteral("watched.csv"), kLetterboxdWatched},
        {letterboxd, QStringLiteral("import.csv"), kLetterboxdImport},
        {letterboxd, QStringLiteral("export.zip"),
         zipArchiveOf({{QStringLiteral("watched.csv"), kLetterboxdWatched},
                       {QStringLiteral("diary.csv"), kLetterboxdDiary},
                       {QStringLiteral("reviews.csv"), kLetterboxdReviews},
                       {QStringLiteral("ratings.csv"), kLetterboxdRatings},
                       {QStringLiteral("watchlist.csv"), kLetterboxdWatchlist}})},
        {letterboxd, QStringLiteral("split-files"),
         kLetterboxdWatched + '\x1e' + kLetterboxdDiary + '\x1e' + kLetterboxdReviews + '\x1e' +
             kLetterboxdRatings + '\x1e' + kLetterboxdWatchlist},
    };
    for (const auto& seed : seeds) {
        if (!write(root, seed.target, seed.name, seed.bytes)) {
            std::fprintf(stderr, "cannot write %s\n",
                         qUtf8Printable(seed.target + QLatin1Char('/') + seed.name));
            return 1;
        }
    }
    for (const auto& [name, bytes] : csvSeeds()) {
        if (!write(root, QStringLiteral("reelbook_fuzz_csv"), name, bytes)) {
            std::fprintf(stderr, "cannot write the seed %s\n", qUtf8Printable(name));
            return 1;
        }
    }
    return 0;
}
