#pragma once

#include "core/CatalogueError.h"

#include <QByteArray>
#include <QString>

#include <utility>

// Creating, attaching, detaching and copying the catalogue file.

// Makes a new catalogue with its schema and seed rows; on failure leaves no file of its own and
// raises CatalogueError with the text to show.
void CreateNewBase(const QString& path);
// Creates the empty database file; raises CatalogueError.
void CreateBaseFile(const QString& path);
// Raises CatalogueError with the engine's message.
void AttachBase(const QString& path);
void ConnectBase();
void DetachBase();
void ExecuteDDL(const QByteArray& statement);
// A copy of the catalogue was not made; message() is the text to show. The previous file is
// attached again, unless reattachError() says why that failed too.
class ECopyFailed : public CatalogueError {
public:
    ECopyFailed(QString message, QString reattachError)
        : CatalogueError(std::move(message))
        , m_reattachError(std::move(reattachError))
    {
    }
    const QString& reattachError() const noexcept { return m_reattachError; }

private:
    QString m_reattachError;
};

// Makes the copy and attaches it. A copy that cannot be made raises ECopyFailed; any other
// CatalogueError comes from detaching the file or attaching the copy.
void CopyBaseTo(const QString& newPath);
