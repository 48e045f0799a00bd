#pragma once

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <ibase.h>

// Marks a detached catalogue file read-only for the engine, or writable again, as its owner
// can. (Running as root, file permissions would not keep the engine from writing.)
inline void setEngineReadOnly(const QString& file, bool readOnly)
{
    const QByteArray name = QFile::encodeName(file);
    const char dpb[] = {isc_dpb_version1,
                        isc_dpb_user_name,
                        6,
                        'S',
                        'Y',
                        'S',
                        'D',
                        'B',
                        'A',
                        isc_dpb_set_db_readonly,
                        1,
                        static_cast<char>(readOnly ? 1 : 0)};
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    ASSERT_EQ(isc_attach_database(status, 0, name.constData(), &db, sizeof(dpb), dpb), 0)
        << file.toStdString();
    isc_detach_database(status, &db);
}
