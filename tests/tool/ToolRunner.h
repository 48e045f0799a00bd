#pragma once

// reelbook-tool started as a process of its own, under settings that choose the Russian file,
// whose texts are the built-in ones the expectations are made of.
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Sets up `process` to run the tool with its settings under `config`; start() is the caller's.
inline void prepareTool(QProcess& process, const QString& config)
{
    QSettings settings(config + u"/Tallowmere/Reelbook.conf"_qs, QSettings::IniFormat);
    settings.setValue(u"LangFile"_qs, u"Russian.ini"_qs);
    settings.sync();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_CONFIG_HOME"_qs, config);
    process.setProcessEnvironment(env);
}

inline ToolRun runTool(const QString& config, const QStringList& args)
{
    QProcess process;
    prepareTool(process, config);
    process.start(QStringLiteral(REELBOOK_TOOL), args);
    EXPECT_TRUE(process.waitForFinished(60000)) << args.join(u' ').toStdString();
    ToolRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

inline QByteArray fileBytes(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll();
}

inline bool writeBytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An IMDb ratings export of `count` distinct films, tt0100000 on.
inline QByteArray imdbRatings(int count)
{
    QByteArray file = "Const,Your Rating,Date Rated,Title,Original Title,URL,Title Type,IMDb Rating,"
                      "Runtime (mins),Year,Genres,Num Votes,Release Date,Directors\n";
    file.reserve(qsizetype{count} * 120);
    for (int i = 0; i < count; ++i)
        file += QStringLiteral("tt%1,%2,2024-01-01,Film number %3,,,Movie,7.0,%4,%5,\"Drama, War\",100,,"
                               "Director %6\n")
                    .arg(100000 + i, 7, 10, QLatin1Char('0'))
                    .arg(1 + i % 10)
                    .arg(i)
                    .arg(80 + i % 90)
                    .arg(1930 + i % 90)
                    .arg(i % 500)
                    .toUtf8();
    return file;
}
