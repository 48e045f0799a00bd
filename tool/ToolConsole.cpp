#include "ToolConsole.h"

#include <cstdio>
#include <unistd.h>

namespace {

bool progressShown = false;

void write(FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
}

} // namespace

void printOut(const QString& line)
{
    write(stdout, line);
    std::fflush(stdout);
}

void printError(const QString& line)
{
    endProgress();
    write(stderr, line);
}

bool errorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

void showProgress(const QString& what, qint64 done, qint64 total)
{
    if (!errorIsTerminal())
        return;
    const QByteArray text = QStringLiteral("\r%1 %2/%3").arg(what).arg(done).arg(total).toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    std::fflush(stderr);
    progressShown = true;
}

void endProgress()
{
    if (!progressShown)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progressShown = false;
}
