#pragma once

#include "FilmListBinding.h"

#include <QObject>
#include <QTimer>

#include <functional>

class CatalogueError;

// Fills a film grid's detail columns once its rows are in: reads the stored summaries in
// slices between events, then writes them into the rows in slices, so that no step grows with
// the catalogue. The search in force is applied again at the end, as it may look at them.
class TitleSummaryFill : public QObject {
    Q_OBJECT

public:
    explicit TitleSummaryFill(FilmListBinding& films, QObject* parent = nullptr);

    void start();
    // The catalogue is going or the rows are read again: the fill ends where it stands.
    void stop();
    bool running() const { return m_timer.isActive(); }
    // Rows were added or removed: the rows are written again from the first.
    void rowsMoved();
    // Takes a catalogue error met between events; the fill has stopped.
    void setFailureHandler(std::function<void(const CatalogueError&)> handler)
    {
        m_failed = std::move(handler);
    }

signals:
    void finished();

private:
    void step();

    FilmListBinding& m_films;
    std::function<void(const CatalogueError&)> m_failed;
    QTimer m_timer;
    FilmListBinding::Summaries m_read;
    int32_t m_readAfter = 0;
    bool m_reading = false;
    int m_nextRow = 0;
};
