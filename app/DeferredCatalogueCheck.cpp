#include "DeferredCatalogueCheck.h"

#include "core/HandlerGuard.h"
#include "store/CatalogueDatabase.h"
#include "store/ReadThroughSlices.h"
#include "ui/OwnMoviesGrid.h"

#include <QElapsedTimer>

namespace {

// As the film load's slices: stretches of rows are read until this much time has passed.
constexpr int kSliceMs = 4;
constexpr int kWaitMs = 50;

} // namespace

DeferredCatalogueCheck::DeferredCatalogueCheck(OwnMoviesGrid& films, DamageHandler damaged, QObject* parent)
    : QObject(parent)
    , m_films(films)
    , m_damaged(std::move(damaged))
{
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, [this] { readSlice(); });
    connect(&m_films, &OwnMoviesGrid::loadProgress, this, [this] { filmsProgressed(); });
}

DeferredCatalogueCheck::~DeferredCatalogueCheck() = default;

void DeferredCatalogueCheck::start()
{
    stop();
    m_pending = true;
    m_sliceTimer.setInterval(0);
    // The own films first: they are what the user waits for.
    if (!m_films.loading())
        m_sliceTimer.start();
}

void DeferredCatalogueCheck::stop()
{
    m_sliceTimer.stop();
    m_slices.reset();
    m_pending = false;
}

void DeferredCatalogueCheck::filmsProgressed()
{
    if (m_pending && !m_films.loading() && !m_sliceTimer.isActive())
        m_sliceTimer.start();
}

void DeferredCatalogueCheck::readSlice()
{
    if (m_films.loading()) {
        // A new load began (another folder, say): the check waits for it again.
        m_sliceTimer.stop();
        return;
    }
    try {
        if (!m_slices)
            m_slices = std::make_unique<ReadThroughSlices>();
        QElapsedTimer clock;
        clock.start();
        bool more = true;
        do {
            more = m_slices->read();
        } while (more && !m_slices->waiting() && clock.elapsed() < kSliceMs);
        // Behind a box that a step of the main transaction holds open, the check looks in now
        // and then instead of at every pass of the loop.
        m_sliceTimer.setInterval(m_slices->waiting() ? kWaitMs : 0);
        if (more)
            return;
        if (m_slices->closed() && catalogue().database.connected()) {
            // The file was detached and attached again under the check (a copy that failed):
            // it is read through from its start.
            m_slices.reset();
            return;
        }
        stop();
    } catch (const CatalogueError& error) {
        stop();
        // Last: the handler may open another catalogue and start the check again.
        m_damaged(error);
    }
}
