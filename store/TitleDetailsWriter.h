#pragma once

#include "TitleDetails.h"

#include <QHash>
#include <QPair>
#include <QString>

#include <cstdint>

class CatalogueQuery;

// Writes the details of many titles in the open transaction, as an import makes them: the
// stored names are read once and kept, so that a name costs a look-up in memory; each
// statement is one of a few, prepared once.
class TitleDetailsWriter {
public:
    // What a title has already, for filling it.
    struct Present {
        bool row = false;  // a TITLE_DETAILS row
        uint8_t roles = 0; // bit (1 << role) for each role with names
        bool cover = false;
    };

    explicit TitleDetailsWriter(CatalogueQuery& q);

    // The details of a title that has none. Values out of range raise CatalogueError.
    void add(int32_t titleId, const TitleDetails& details);
    // Fills what the title lacks: the empty fields, the roles without names. `present` is what
    // the title has and is brought up to date.
    void fill(int32_t titleId, const TitleDetails& details, Present& present);
    void addCover(int32_t titleId, const QByteArray& cover, const QByteArray& thumbnail);

private:
    void addNames(int32_t titleId, NameRole role, const QStringList& names);
    int32_t nameId(NameKind kind, const QString& name);

    CatalogueQuery& m_q;
    QHash<QPair<int, QString>, int32_t> m_names;
};
