#include "TitleSummaryFill.h"

#include "core/CatalogueError.h"
#include "store/TitleSummaries.h"

namespace {

constexpr int kSummariesPerRead = 2000;
constexpr int kRowsPerWrite = 4000;

} // namespace

TitleSummaryFill::TitleSummaryFill(FilmListBinding& films, QObject* parent)
    : QObject(parent)
    , m_films(films)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        try {
            step();
        } catch (const CatalogueError& error) {
            stop();
            if (m_failed)
                m_failed(error);
        }
    });
}

void TitleSummaryFill::start()
{
    stop();
    if (m_films.column(FilmListBinding::Field::TitleId) < 0 || !catalogueHasTitleSummaries())
        return;
    m_reading = true;
    m_timer.start();
}

void TitleSummaryFill::stop()
{
    m_timer.stop();
    m_read = {};
    m_readAfter = 0;
    m_reading = false;
    m_nextRow = 0;
}

void TitleSummaryFill::rowsMoved()
{
    m_nextRow = 0;
}

void TitleSummaryFill::step()
{
    if (m_reading) {
        const auto slice = readTitleSummariesAfter(m_readAfter, kSummariesPerRead);
        for (const auto& [id, summary] : slice)
            m_read.insert(id, summary);
        if (slice.size() == kSummariesPerRead) {
            m_readAfter = slice.back().first;
            return;
        }
        m_reading = false;
        return;
    }
    m_nextRow = m_films.writeDetailsOfRows(m_nextRow, kRowsPerWrite, m_read);
    if (m_nextRow >= 0)
        return;
    stop();
    // Films just added stay shown whatever the search, as the refresh that added them left them.
    if (const QString search = m_films.titleSearch(); !search.isEmpty())
        m_films.showRowsMatching(search, [this](int row) { return !m_films.heldShown(m_films.key(row)); });
    emit finished();
}
