#pragma once

#include "RecordingPresenter.h"
#include "store/CatalogueDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Each test gets a temporary folder that holds its settings and its catalogue files, the
// shared catalogue objects, and a presenter that answers dialogs.
class CatalogueFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Creates and attaches a new catalogue in the temporary folder.
    QString newCatalogue(const QString& name = QStringLiteral("test.cgdb"));

    // One-column reads of the attached catalogue, straight through the shared query.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    QList<QVariantList> rows(const QString& sql, const QVariantList& params = {});
    void execSql(const QString& sql, const QVariantList& params = {});
    // Inserts an own film with one copy through the film insert; returns the copy's PROPERTIES_ID.
    int addFilm(const QString& name, int folder = 0);

    QTemporaryDir m_dir;
    RecordingPresenter presenter;
    std::unique_ptr<CatalogueScope> scope;
};
