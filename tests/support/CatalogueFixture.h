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
    // Puts a new catalogue in the temporary folder and attaches it: a copy of the run's template
    // (REELBOOK_TEST_CATALOGUE, made as the program makes a catalogue), or one made here when
    // there is none or createCatalogues is set.
    QString newCatalogue(const QString& name = QStringLiteral("test.cgdb"));
    // The same at any path.
    void makeCatalogue(const QString& file);
    // Set by tests of the making itself.
    bool createCatalogues = false;

    // One-column reads of the attached catalogue, straight through the shared query.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    QList<QVariantList> rows(const QString& sql, const QVariantList& params = {});
    void execSql(const QString& sql, const QVariantList& params = {});
    // The same behind the catalogue's write serial: whether a later read shows the change tells
    // whether that read ran.
    void execUnseen(const QString& sql);
    // Inserts an own film with one copy through the film insert; returns the copy's PROPERTIES_ID.
    int addFilm(const QString& name, int folder = 0);

    QTemporaryDir m_dir;
    RecordingPresenter presenter;
    std::unique_ptr<CatalogueScope> scope;
};
