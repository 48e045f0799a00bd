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
    // On an empty catalogue: the same, each title with a year, two directors, two genres and a country, the
    // names drawn from small pools as a real collection repeats them.
    void fillWithDetails(int count);
    // Gives every own title such details.
    void fillDetails();
    QString file() const { return m_file; }

private:
    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<CatalogueScope> m_scope;
};
