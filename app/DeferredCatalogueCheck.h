#pragma once

#include "core/CatalogueError.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class OwnMoviesGrid;
class ReadThroughSlices;

// The part of the opening's damage check that grows with the films, run after the window
// shows: once the own films are in, the large tables are read through in short slices between
// events. A damaged page met there is handed to `damaged`, once, after the check has stopped.
class DeferredCatalogueCheck : public QObject {
    Q_OBJECT

public:
    using DamageHandler = std::function<void(const CatalogueError&)>;

    DeferredCatalogueCheck(OwnMoviesGrid& films, DamageHandler damaged, QObject* parent = nullptr);
    ~DeferredCatalogueCheck() override;

    // After an opening: the check starts over on the catalogue attached.
    void start();
    // The catalogue is going: the check ends where it stands.
    void stop();
    // Started and not yet through.
    bool running() const { return m_pending; }

private:
    void filmsProgressed();
    void readSlice();

    OwnMoviesGrid& m_films;
    DamageHandler m_damaged;
    std::unique_ptr<ReadThroughSlices> m_slices;
    QTimer m_sliceTimer;
    bool m_pending = false;
};
