#include "EngineStatus.h"

#include "core/ReplaceableTexts.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <iberror.h>

namespace {

// A message of the engine's table as the fixed parts between its arguments.
using Fragments = QStringList;

Fragments fragmentsOf(ISC_STATUS code)
{
    // Interpreted without its arguments, each argument shows as a marker in angle brackets.
    const ISC_STATUS status[] = {isc_arg_gds, code, isc_arg_end};
    const ISC_STATUS* cursor = status;
    char buffer[512];
    if (fb_interpret(buffer, sizeof(buffer), &cursor) <= 0)
        return {};
    static const QRegularExpression argument(QStringLiteral("<Missing arg #\\d+[^>]*>"));
    Fragments fragments;
    for (const QString& part : QString::fromUtf8(buffer).split(argument)) {
        if (!part.trimmed().isEmpty())
            fragments << part;
    }
    return fragments;
}

Fragments systemFragments(int error)
{
    return {QString::fromLocal8Bit(std::strerror(error))};
}

bool matches(const QString& text, const Fragments& fragments)
{
    if (fragments.isEmpty())
        return false;
    qsizetype from = 0;
    for (const QString& part : fragments) {
        from = text.indexOf(part, from, Qt::CaseInsensitive);
        if (from < 0)
            return false;
        from += part.size();
    }
    return true;
}

struct Known {
    EngineFailure failure;
    QList<Fragments> messages;
};

// In the order they are tried: the system's reason of an input/output error decides before
// the operation that failed.
const QList<Known>& knownFailures()
{
    static const QList<Known> table{
        {EngineFailure::InUse, {fragmentsOf(isc_already_opened)}},
        {EngineFailure::DiskFull, {systemFragments(ENOSPC), systemFragments(EDQUOT)}},
        {EngineFailure::AccessDenied,
         {systemFragments(EACCES), systemFragments(EPERM), fragmentsOf(isc_lock_dir_access)}},
        {EngineFailure::NotCatalogue, {fragmentsOf(isc_bad_db_format), fragmentsOf(isc_wrong_ods)}},
        {EngineFailure::Damaged,
         {fragmentsOf(isc_decrypt_error), fragmentsOf(isc_badpagtyp), fragmentsOf(isc_db_corrupt),
          fragmentsOf(isc_badpage), fragmentsOf(isc_bad_checksum), fragmentsOf(isc_bug_check)}},
        // Only the truncation of a text: the engine's general arithmetic error also stands for
        // numeric overflow and division by zero.
        {EngineFailure::Truncation, {fragmentsOf(isc_string_truncation)}},
    };
    return table;
}

TextId plainText(EngineFailure failure)
{
    switch (failure) {
    case EngineFailure::Truncation:
        return TextId::TxtEngineTooLong;
    case EngineFailure::NotCatalogue:
        return TextId::TxtEngineNotCatalogue;
    case EngineFailure::DiskFull:
        return TextId::TxtEngineDiskFull;
    case EngineFailure::InUse:
        return TextId::TxtBaseInUse;
    case EngineFailure::AccessDenied:
        return TextId::TxtEngineAccessDenied;
    case EngineFailure::Damaged:
    case EngineFailure::Other:
        break;
    }
    return TextId::TxtEngineDamaged;
}

} // namespace

QString engineStatusText(const ISC_STATUS* status)
{
    QStringList parts;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(buffer, sizeof(buffer), &cursor) > 0)
        parts << QString::fromUtf8(buffer);
    return parts.join(QStringLiteral(" - "));
}

EngineFailure engineFailureOf(const QString& engineText)
{
    for (const Known& known : knownFailures()) {
        for (const Fragments& message : known.messages) {
            if (matches(engineText, message))
                return known.failure;
        }
    }
    return EngineFailure::Other;
}

CatalogueError engineError(const QString& engineText)
{
    const EngineFailure failure = engineFailureOf(engineText);
    if (failure == EngineFailure::Other)
        return CatalogueError(engineText);
    return CatalogueError(Txt(plainText(failure)), engineText);
}
