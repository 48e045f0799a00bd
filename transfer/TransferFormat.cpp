#include "TransferFormat.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<TransferFormat, const char*>, 4> kNames{{
    {TransferFormat::Imdb, "imdb"},
    {TransferFormat::Letterboxd, "letterboxd"},
    {TransferFormat::Tellico, "tellico"},
    {TransferFormat::Csv, "csv"},
}};

} // namespace

QString transferFormatName(TransferFormat format)
{
    for (const auto& [each, name] : kNames) {
        if (each == format)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<TransferFormat> transferFormatNamed(const QString& name)
{
    for (const auto& [each, spelled] : kNames) {
        if (name.compare(QLatin1String(spelled), Qt::CaseInsensitive) == 0)
            return each;
    }
    return std::nullopt;
}
