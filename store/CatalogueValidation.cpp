#include "CatalogueValidation.h"

#include "EngineStatus.h"
#include "core/CatalogueError.h"

#include <QByteArray>
#include <QFile>

#include <ibase.h>

namespace {

void appendText(QByteArray& block, char tag, const QByteArray& text)
{
    block.append(tag);
    block.append(static_cast<char>(text.size() & 0xff));
    block.append(static_cast<char>((text.size() >> 8) & 0xff));
    block.append(text);
}

class Service {
public:
    Service()
    {
        QByteArray spb;
        spb.append(static_cast<char>(isc_spb_version));
        spb.append(static_cast<char>(isc_spb_current_version));
        spb.append(static_cast<char>(isc_spb_user_name));
        spb.append(char(6));
        spb.append("SYSDBA");
        char name[] = "service_mgr";
        ISC_STATUS_ARRAY status{};
        if (isc_service_attach(status, 0, name, &m_handle, static_cast<unsigned short>(spb.size()),
                               spb.constData()))
            throw engineError(engineStatusText(status));
    }
    ~Service()
    {
        ISC_STATUS_ARRAY status{};
        isc_service_detach(status, &m_handle);
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    void start(const QByteArray& request)
    {
        ISC_STATUS_ARRAY status{};
        if (isc_service_start(status, &m_handle, nullptr, static_cast<unsigned short>(request.size()),
                              request.constData()))
            throw engineError(engineStatusText(status));
    }

    // The next line of the service's output; nullopt at its end.
    std::optional<QString> line()
    {
        const char items[] = {isc_info_svc_line};
        char answer[4096];
        ISC_STATUS_ARRAY status{};
        if (isc_service_query(status, &m_handle, nullptr, 0, nullptr, sizeof(items), items, sizeof(answer),
                              answer))
            throw engineError(engineStatusText(status));
        if (answer[0] != isc_info_svc_line)
            return std::nullopt;
        const int length = isc_vax_integer(answer + 1, 2);
        if (length <= 0)
            return std::nullopt;
        return QString::fromUtf8(answer + 3, std::min<int>(length, static_cast<int>(sizeof(answer)) - 3));
    }

private:
    isc_svc_handle m_handle = 0;
};

} // namespace

QStringList validateCatalogueFile(const QString& file)
{
    QByteArray request;
    request.append(static_cast<char>(isc_action_svc_validate));
    appendText(request, static_cast<char>(isc_spb_dbname), QFile::encodeName(file));
    Service service;
    service.start(request);
    QStringList errors;
    while (const std::optional<QString> line = service.line()) {
        // The report names each table and index it went through; failures say "error".
        if (line->contains(QStringLiteral("error"), Qt::CaseInsensitive) &&
            !line->contains(QStringLiteral(": 0 errors"), Qt::CaseInsensitive))
            errors << line->trimmed();
    }
    return errors;
}
