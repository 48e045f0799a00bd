#pragma once

#include "store/CatalogueDatabase.h"

#include <QTemporaryDir>

#include <memory>

// A catalogue in a temporary folder, filled with own films straight through the engine.
class BenchCatalogue {
public:
    // In a temporary folder, or at `file` when given (which must not exist yet).
    explicit BenchCatalogue(const QString& file = {});
    ~BenchCatalogue();
    // Adds `count` own titles, each with one copy, in one statement.
    void fill(int count);
    // Gives every own title a year, a director and two genres, out of 2,000 directors and 20
    // genres, as a collector's details would.
    void fillDetails();
    QString file() const { return m_file; }

private:
    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<CatalogueScope> m_scope;
};
