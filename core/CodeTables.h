#pragma once

#include <QStringList>

// The five tables that turn the codes stored in the catalogue into texts. The stored value is
// the index of the entry; a language file may replace the texts, never their number.
enum class CodeTableId { FilmType, Quality, AccessRight, Marker, Seen };
inline constexpr int kCodeTableCount = 5;

const QStringList& codeTable(CodeTableId table);
// Replaces one entry; an index outside the table is ignored.
void setCodeTableEntry(CodeTableId table, int index, const QString& text);
void resetCodeTables();

// Index of the first entry equal to the text (exact match); 0 when none is.
int IndexOfText(const QStringList& table, const QString& text);
