#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// What counting the collection needs of the titles' details, as numbers: each title's year
// and its directors' and genres' name ids, with the texts of those names once each.
struct CollectionFacts {
    QHash<int32_t, int> yearOfTitle; // titles with a year only
    struct TitleName {
        int32_t titleId;
        int32_t nameId;
    };
    // Sorted by title: a title's names are neighbours.
    std::vector<TitleName> directors;
    std::vector<TitleName> genres;
    QHash<int32_t, QString> names;
};

// Reads the facts of every title a range of title ids at a time, each range in a short read
// of its own on the catalogue's connection, so that a large catalogue is read between events.
// A catalogue without the details' tables has no facts: the first slice ends the reading.
class CollectionFactsReader {
public:
    // Raises CatalogueError.
    CollectionFactsReader();
    ~CollectionFactsReader();
    CollectionFactsReader(const CollectionFactsReader&) = delete;
    CollectionFactsReader& operator=(const CollectionFactsReader&) = delete;

    // Reads the next range; false once every title has been read. Raises CatalogueError.
    bool readSlice();
    bool atEnd() const;
    // The facts read so far.
    const CollectionFacts& facts() const { return m_facts; }
    CollectionFacts takeFacts() { return std::move(m_facts); }

private:
    CollectionFacts m_facts;
    int32_t m_next = 0;    // the first title id of the next range
    int32_t m_last = -1;   // the largest title id there was when the reading began
    bool m_details = true; // whether the catalogue has the details' tables
};
