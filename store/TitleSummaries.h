#pragma once

#include "TitleDetails.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <cstdint>
#include <utility>

class CatalogueQuery;

// What the film grids show of a title's details, kept beside them in one narrow row a title
// (TITLE_SUMMARIES): the year, original title and runtime, and the directors, genres and
// countries joined. Reading it costs a small part of reading the details and their name links,
// so a grid fills its detail columns from it after its rows are in. Every write of details
// rewrites the summary in the same transaction.

constexpr int kSummaryDirectorsLength = 1000;
constexpr int kSummaryListLength = 500;
inline const QString kSummarySeparator = QStringLiteral(", ");

// Whether the attached file keeps summaries (a read-only older file may not).
bool catalogueHasTitleSummaries();

// The names joined in order, as many whole names as `length` characters hold.
QString joinedNames(const QStringList& names, int length);

// Rewrites the title's summary from its details, inside the caller's transaction.
void writeTitleSummary(CatalogueQuery& q, int32_t titleId, const TitleDetails& details);
// Rewrites the joined names of the summaries of the titles linked to a name, inside the
// caller's transaction (after a rename).
void rewriteSummaryNamesOfName(int32_t nameId);
// The statement that rewrites the joined names of every title that has names; the schema
// step that fills the summaries of an older file runs it.
QByteArray summaryNamesStatement(const QByteArray& titleCondition = {});

// Up to `maxRows` summaries of the titles after `afterTitleId`, in title order: a grid reads
// them so, slice by slice. Raises CatalogueError.
QList<std::pair<int32_t, TitleSummary>> readTitleSummariesAfter(int32_t afterTitleId, int maxRows);
// The summaries of these titles that have one. Raises CatalogueError.
QHash<int32_t, TitleSummary> readTitleSummariesOf(const QList<int32_t>& titleIds);
