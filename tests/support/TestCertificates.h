/*
 * Makes two EC key and certificate pairs in a temporary folder by running openssl, and hands them
 * out as file paths, raw file bytes and a fingerprint. The first get() builds both through make(),
 * which calls runOpenssl() twice per pair: once to create the files, once to read the fingerprint.
 * Later calls return the same objects. A failing command or an unreadable file surfaces as
 * std::runtime_error.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <array>
#include <stdexcept>

// Self-signed certificates for TLS tests, made once per test process by the openssl command
// (which must be installed), with their SHA-256 fingerprints as openssl prints them.
struct TestCertificate {
    QString certificateFile;
    QString keyFile;
    QByteArray certificate;
    QByteArray key;
    QString fingerprint; // "AB:CD:..."
};

namespace TestCertificates {

inline QByteArray runOpenssl(const QStringList& arguments)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        throw std::runtime_error("the TLS tests need the openssl command");
    QProcess process;
    process.start(openssl, arguments);
    // A command that did not start, ran past 60 seconds, crashed or returned non-zero ends in the
    // same exception, with its error output as the detail.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + process.readAllStandardError().toStdString());
    return process.readAllStandardOutput();
}

inline TestCertificate make(const QString& folder, const QString& name)
{
    TestCertificate pair;
    pair.certificateFile = folder + QLatin1Char('/') + name + QStringLiteral(".crt");
    pair.keyFile = folder + QLatin1Char('/') + name + QStringLiteral(".key");
    runOpenssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-sha256"),
                QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), pair.keyFile, QStringLiteral("-out"), pair.certificateFile,
                QStringLiteral("-subj"), QStringLiteral("/CN=") + name});
    // "sha256 Fingerprint=AB:CD:...", the case of the label depending on the version.
    const QString printed = QString::fromLatin1(
        runOpenssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                    QStringLiteral("-sha256"), QStringLiteral("-in"), pair.certificateFile}));
    // Keeps what follows the first '=' and drops the line end, so the varying label does not
    // matter: "sha256 Fingerprint=AB:CD\n" becomes "AB:CD".
    pair.fingerprint = printed.section(QLatin1Char('='), 1).trimmed().toUpper();
    for (auto [file, bytes] :
         {std::pair{pair.certificateFile, &pair.certificate}, {pair.keyFile, &pair.key}}) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + file.toStdString());
        *bytes = f.readAll();
    }
    return pair;
}

// which: 0 or 1, two different pairs.
inline const TestCertificate& get(int which)
{
    // The folder is declared before the pairs because make() writes into it. As a static it lasts
    // until the process exits, so the file paths stay usable in later tests.
    static QTemporaryDir folder;
    static const std::array<TestCertificate, 2> pairs{make(folder.path(), QStringLiteral("first")),
                                                      make(folder.path(), QStringLiteral("second"))};
    return pairs.at(size_t(which));
}

} // namespace TestCertificates
