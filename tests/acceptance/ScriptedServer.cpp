// A catalogue server stand-in for the acceptance test, on 127.0.0.1:
//   reelbook-scripted-server LOG [--account CODE PASSWORD NICKNAME]... [--tls CERT KEY] [--port N]
// Serves over TLS with the PEM files given, on port N when given. Prints the port it listens on, then answers
// at once: registrations with new codes from 7001 on, the contact list of an account with every code it added
// as a confirmed friend, additions, deletions and uploads with 1, status polls plainly, friends' films with
// one small part. Requests whose login block names no account, or the wrong password, get 2. Each request is
// written to LOG as one line of tab-separated fields, "code=N" and "login=N" first. Runs until it is killed.

#include "messaging/ContactListRecords.h"
#include "messaging/FriendFilmsRecords.h"
#include "messaging/LoginBlock.h"
#include "messaging/MessagingServer.h"
#include "messaging/OwnListRecords.h"
#include "messaging/RegistrationRecords.h"
#include "messaging/Wire.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QList>
#include <QStringList>

#include <cstdio>
#include <stdexcept>

namespace {

struct Account {
    QString password;
    QString nickname;
    QList<qint32> friends;
};

class ScriptedServer {
public:
    explicit ScriptedServer(const QString& logFile)
        : m_log(logFile)
    {
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            throw std::runtime_error("the log file cannot be written");
    }

    void addAccount(qint32 code, const QString& password, const QString& nickname)
    {
        m_accounts.insert(code, Account{password, nickname, {}});
    }

    // Runs on the messaging server's thread, one request at a time.
    Reply answer(const Message& m)
    {
        QStringList fields{QStringLiteral("code=%1").arg(m.code)};
        Reply reply;
        try {
            reply = m.code == TRegistrationRequest::kMessageCode ? registration(m, fields)
                                                                 : forAccount(m, fields);
        } catch (const std::exception& error) {
            fields << QStringLiteral("error=%1").arg(QString::fromLocal8Bit(error.what()));
            reply = Reply{0, {}};
        }
        fields << QStringLiteral("result=%1").arg(reply.result);
        m_log.write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
        m_log.flush();
        return reply;
    }

private:
    Reply registration(const Message& m, QStringList& fields)
    {
        WireReader in(m.data);
        const qint32 version = in.readInt32();
        const QString nickname = in.readFixedText(TRegistrationRequest::kNicknameUnits);
        const QString password = in.readFixedText(TRegistrationRequest::kPasswordUnits);
        const QString email = in.readFixedText(TRegistrationRequest::kEmailUnits);
        const QByteArray news = in.readBytes(1);
        const qint32 code = m_nextCode++;
        addAccount(code, password, nickname);
        // The password itself is not written: the login blocks that follow show whether it
        // arrived as typed.
        fields << QStringLiteral("login=0") << QStringLiteral("version=%1").arg(version)
               << QStringLiteral("size=%1").arg(m.data.size()) << QStringLiteral("nick=%1").arg(nickname)
               << QStringLiteral("email=%1").arg(email) << QStringLiteral("news=%1").arg(int(news.at(0)))
               << QStringLiteral("password_length=%1").arg(password.size())
               << QStringLiteral("new=%1").arg(code);
        WireWriter out;
        out.writeInt32(code);
        return Reply{1, out.data()};
    }

    Reply forAccount(const Message& m, QStringList& fields)
    {
        WireReader in(m.data);
        const LoginBlock login = LoginBlock::read(in);
        fields << QStringLiteral("login=%1").arg(login.uniqueCode);
        auto account = m_accounts.find(login.uniqueCode);
        if (account == m_accounts.end() || account->password != login.password) {
            fields << QStringLiteral("account=refused");
            return Reply{2, {}};
        }
        fields << QStringLiteral("account=ok");
        switch (m.code) {
        case 2: { // addition
            in.skip(4);
            const qint32 code = in.readInt32();
            fields << QStringLiteral("friend=%1").arg(code);
            if (!account->friends.contains(code))
                account->friends.append(code);
            return Reply{1, {}};
        }
        case 3: // contact list
            fields << QStringLiteral("entries=%1").arg(account->friends.size());
            return Reply{1, contactList(*account)};
        case 4: { // deletion
            in.skip(4);
            const qint32 code = in.readInt32();
            fields << QStringLiteral("friend=%1").arg(code);
            account->friends.removeAll(code);
            return Reply{1, {}};
        }
        case 5: { // own list upload
            const qint32 copies = in.readInt32();
            const qint32 titles = in.readInt32();
            fields << QStringLiteral("copies=%1").arg(copies) << QStringLiteral("titles=%1").arg(titles);
            return Reply{1, {}};
        }
        case 6: { // friends' films
            const qint32 code = in.readInt32();
            const qint32 lastId = in.readInt32();
            fields << QStringLiteral("friend=%1").arg(code) << QStringLiteral("last=%1").arg(lastId);
            return Reply{1, friendFilms(code)};
        }
        case 7: // status: nothing new
            return Reply{1, {}};
        default:
            fields << QStringLiteral("unknown");
            return Reply{0, {}};
        }
    }

    QString nicknameOf(qint32 code) const
    {
        const auto known = m_accounts.constFind(code);
        return known != m_accounts.constEnd() && !known->nickname.isEmpty()
                   ? known->nickname
                   : QStringLiteral("Friend %1").arg(code);
    }

    // The reply's head is not read by the program; every friend is reported confirmed (3).
    QByteArray contactList(const Account& account) const
    {
        WireWriter out;
        out.writePadding(TMM_GetContactList::kSize);
        for (qint32 code : account.friends) {
            out.writeFixedText(nicknameOf(code), TContactEntry::kNameUnits);
            out.writePadding(2);
            out.writeInt32(code);
            out.writeInt16(3);
            out.writePadding(2);
        }
        return out.data();
    }

    // The whole list of a friend in one part: one copy of one title, identifiers made from the
    // friend's code.
    QByteArray friendFilms(qint32 code) const
    {
        TFilmSend title;
        title.id = code * 10 + 2;
        title.name = QStringLiteral("Received Film %1").arg(code);
        title.rating = 7;
        title.review = QStringLiteral("A review from %1").arg(code);
        TPropertiesSend copy;
        copy.propertiesId = code * 10 + 1;
        copy.titleId = title.id;
        copy.owner = code;
        copy.quality = 2;
        copy.mediaCount = 1;
        copy.dateAdded = 46000.5;
        WireWriter out;
        out.writePadding(LoginBlock::kSize + 4);
        out.writeInt32(0); // nothing remains
        out.writePadding(4);
        out.writeDouble(46001.25);
        out.writeInt32(1);
        out.writeInt32(1);
        copy.write(out);
        title.write(out);
        return out.data();
    }

    QFile m_log;
    QHash<qint32, Account> m_accounts;
    qint32 m_nextCode = 7001;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const char* usage = "usage: reelbook-scripted-server LOG [--account CODE PASSWORD NICKNAME]... "
                        "[--tls CERT KEY] [--port N]\n";
    if (args.size() < 2) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    try {
        ScriptedServer script(args[1]);
        QString certificateFile;
        QString keyFile;
        quint16 port = 0;
        for (qsizetype i = 2; i < args.size();) {
            const auto needs = [&](qsizetype count) { return i + count < args.size(); };
            bool ok = false;
            if (args[i] == u"--account" && needs(3)) {
                const qint32 code = args[i + 1].toInt(&ok);
                if (!ok) {
                    std::fprintf(stderr, "bad account: %s\n", qUtf8Printable(args[i + 1]));
                    return 2;
                }
                script.addAccount(code, args[i + 2], args[i + 3]);
                i += 4;
            } else if (args[i] == u"--tls" && needs(2)) {
                certificateFile = args[i + 1];
                keyFile = args[i + 2];
                i += 3;
            } else if (args[i] == u"--port" && needs(1) && (port = args[i + 1].toUShort(&ok), ok)) {
                i += 2;
            } else {
                std::fprintf(stderr, "%s", usage);
                return 2;
            }
        }
        MessagingServer server;
        server.setHandler(QStringLiteral("Main"), [&script](const Message& m) { return script.answer(m); });
        if (!certificateFile.isEmpty())
            server.setTlsFiles(certificateFile, keyFile);
        port = server.listen(QHostAddress(QHostAddress::LocalHost), port);
        std::printf("%u\n", static_cast<unsigned>(port));
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
