#pragma once

#include <QString>

#include <exception>

// Base of the errors raised by the catalogue store. Carries the message shown to the user and,
// when that message puts a failure of the engine in plain words, the engine's own text for the
// log.
class CatalogueError : public std::exception {
public:
    explicit CatalogueError(QString message, QString detail = {})
        : m_message(std::move(message))
        , m_detail(std::move(detail))
        , m_utf8(m_message.toUtf8())
    {
    }
    const QString& message() const noexcept { return m_message; }
    const QString& detail() const noexcept { return m_detail; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_detail;
    QByteArray m_utf8;
};

// A statement that must yield a row yielded none.
class EEmptyResult : public CatalogueError {
public:
    using CatalogueError::CatalogueError;
};

// A stored text that had to be a whole number was not one.
class EConvertError : public CatalogueError {
public:
    using CatalogueError::CatalogueError;
};

// Writing a setting failed.
class SettingsError : public CatalogueError {
public:
    using CatalogueError::CatalogueError;
};
