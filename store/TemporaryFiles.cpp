#include "TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSuffix = QStringLiteral(".reelbook-part");

const QRegularExpression& temporaryPattern()
{
    // The first group is greedy, so the last number before the suffix is the id:
    // ".a.12.345.reelbook-part" gives "a.12" and 345.
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+)\\.(\\d+)\\.reelbook-part$"));
    return pattern;
}

bool processRunning(qint64 pid)
{
    // This process's own id counts as not running, so removeStaleTemporaries also deletes files
    // marked with it; run that before starting a file in the folder.
    if (pid <= 0 || pid == ::getpid())
        return false;
    // Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but
    // belongs to another user.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // A killed process that nobody has reaped yet still answers, as a zombie.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may itself contain ')', so the state is sought after the
    // last one: "7 (a) b) S" gives 'S'.
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0 || end + 2 >= line.size())
        return true;
    const char state = line[end + 2];
    return state != 'Z' && state != 'X';
}

int syncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    // Saved at once, because close may overwrite errno.
    if (::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    return error;
}

} // namespace

QString temporaryNameFor(const QString& finalPath)
{
    const QFileInfo info(finalPath);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QLatin1Char('.') +
                               QString::number(::getpid()) + kSuffix);
}

bool isTemporaryName(const QString& fileName)
{
    return temporaryPattern().match(fileName).hasMatch();
}

void removeStaleTemporaries(const QString& folder)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = temporaryPattern().match(name);
        if (match.hasMatch() && !processRunning(match.captured(2).toLongLong()))
            QFile::remove(dir.filePath(name));
    }
}

int moveIntoPlace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // The file system cannot rename without replacing: a hard link fails when the name is taken.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    ::unlink(source.constData());
    return 0;
}

int syncFile(const QString& path)
{
    return syncPath(QFile::encodeName(path), O_RDONLY);
}

int syncFolderOf(const QString& path)
{
    return syncPath(QFile::encodeName(QFileInfo(path).absolutePath()), O_RDONLY | O_DIRECTORY);
}

int makePrivate(const QString& path)
{
    return ::chmod(QFile::encodeName(path).constData(), kPrivateFileMode) == 0 ? 0 : errno;
}

QString systemErrorText(int error)
{
    return qt_error_string(error);
}

int copyFileExclusive(const QString& from, const QString& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    // The copy is private whatever the original's mode and the umask.
    int error = ::fchmod(out, kPrivateFileMode) == 0 ? 0 : errno;
    char buffer[1 << 16];
    while (!error) {
        const ssize_t n = ::read(in, buffer, sizeof(buffer));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            done += w;
        }
        if (error)
            break;
    }
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error)
        ::unlink(QFile::encodeName(to).constData());
    return error;
}
