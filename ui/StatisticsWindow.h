#pragma once

#include "CollectionStatistics.h"
#include "store/CollectionFacts.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class OwnMoviesGrid;
class QChart;
class QChartView;
class QLabel;

// The collection in pictures, for the rows the own movies grid shows (all, a folder's, a
// search's): the titles and copies, copies by medium and by quality, titles by decade and by
// genre, seen titles and lent copies, and the directors with most titles. While shown it
// counts again a moment after the rows change, once for any number of changes. The titles'
// details are read when it opens and again once the catalogue changed in more than single
// copies, in slices between events: what the rows tell is shown at once, the details' counts
// when they are read.
class StatisticsWindow : public QWidget {
    Q_OBJECT

public:
    enum class Chart { Medium, Quality, Decade, Genre, Seen, Lent, Directors, Count };
    static constexpr int kRecountDelayMs = 200;
    static constexpr int kShownGenres = 15;

    explicit StatisticsWindow(OwnMoviesGrid& films, QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    // Counts what is shown now and shows the window, raised; the titles' details, when the
    // catalogue changed since they were read, are read again in slices between events, and
    // counted once read. Raises CatalogueError when the reading cannot begin.
    void open();
    // True while the titles' details are being read.
    bool readingDetails() const { return m_reader != nullptr; }
    // The texts in the language in use: the caption, and the charts drawn again.
    void applyTexts();

    const CollectionCounts& counts() const { return m_counts; }
    QChart* chart(Chart which) const;
    QLabel* totals() const { return m_totals; }

signals:
    // The counts were made again and drawn.
    void recounted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rowsChanged();
    // Starts reading the details again when the catalogue changed in more than single copies.
    void readDetailsIfChanged();
    void readDetailSlices();
    void recount();
    void draw();

    OwnMoviesGrid& m_films;
    QLabel* m_totals = nullptr;
    std::array<QChartView*, static_cast<size_t>(Chart::Count)> m_views{};
    QTimer m_recountTimer;
    bool m_stale = true;
    CollectionFacts m_facts;
    bool m_detailsRead = false;
    uint64_t m_detailsReadAt = 0; // the catalogue's count of film list changes then
    std::unique_ptr<CollectionFactsReader> m_reader;
    uint64_t m_readingSince = 0;
    QTimer m_sliceTimer;
    CollectionCounts m_counts;
};
