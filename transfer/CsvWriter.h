#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

class QIODevice;

// Writes rows of cells as RFC 4180 CSV in UTF-8 with CRLF line ends. A cell is quoted when it
// holds a quote, a line break or any of the delimiters a reader might guess (comma, semicolon,
// tab); with guarding on, a cell that begins with = + - @, a tab or a carriage return gets a
// leading apostrophe so that a spreadsheet never takes it for a formula.
class CsvWriter {
public:
    struct Options {
        bool byteOrderMark = false;
        bool guardFormulas = true;
        QChar delimiter = u',';
    };

    explicit CsvWriter(QIODevice& device);
    CsvWriter(QIODevice& device, Options options);

    // False when the device took less than all (its errorString says why); every later call
    // is false too.
    bool writeRow(const QStringList& cells);
    bool ok() const { return m_ok; }

    // One cell as written, without the row's delimiters.
    static QString cellText(QStringView cell, const Options& options);

private:
    QIODevice& m_device;
    Options m_options;
    bool m_ok = true;
    bool m_started = false;
    QString m_line;
};
