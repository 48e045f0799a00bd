#include "BenchCatalogue.h"
#include "exchange/TMessagesDispatcher.h"
#include "images/CoverImage.h"
#include "store/CopyTitles.h"
#include "store/TitleDetails.h"
#include "ui/CoverWall.h"
#include "ui/FilmGrid.h"
#include "ui/FilmListBinding.h"
#include "ui/OwnMoviesGrid.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

// The own movies of a catalogue, every tenth title with a cover and a year, as a wall beside
// the grid, each 1000 x 700.
struct CoverWallBench {
    explicit CoverWallBench(int films)
    {
        bench.fill(films);
        own.PrepereNextGridExecute();
        own.RefreshGrid(0, true, true);
        QImage image(200, 300, QImage::Format_RGB32);
        image.fill(qRgb(180, 40, 40));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const CoverImages cover = coverFromData(png);
        QList<int32_t> keys;
        for (int row = 0; row < grid.rowCount(); row += 10)
            keys << own.films().key(row);
        QList<int32_t> titles;
        for (const CopyTitle& title : readCopyTitles(keys))
            titles << title.titleId;
        for (const int32_t title : std::as_const(titles))
            saveTitleCover(title, cover.cover, cover.thumbnail);
        TitleDetailsChange year;
        year.year = 1984;
        applyTitleDetailsChange(titles, year);
        grid.resize(1000, 700);
        wall.resize(1000, 700);
        grid.show();
        wall.show();
    }
    // What the screen gets: the wall's viewport painted, the thumbnails it asks for read at
    // once (in place of the timer's delay) and painted.
    void paintWall()
    {
        wall.viewport()->render(&canvas);
        wall.fetchPending();
        wall.viewport()->render(&canvas);
    }

    BenchCatalogue bench;
    TMessagesDispatcher dispatcher;
    FilmGrid grid;
    OwnMoviesGrid own{grid, dispatcher};
    CoverWall wall{own.films()};
    QPixmap canvas{1000, 700};
};

double millisecondsOf(const std::function<void()>& step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

// One scroll step of the wall: a page down, the thumbnails in view read and painted. Beside it
// one paint of the grid's page ("ratio": a step over that paint), the longest step, and the
// first paint after the rows came (the years read), and the layout of every tile, which a
// refresh of the rows costs the wall.
static void BM_CoverWallScroll(benchmark::State& state)
{
    CoverWallBench b(static_cast<int>(state.range(0)));
    const double layout = millisecondsOf([&] { b.wall.doItemsLayout(); });
    const double firstPaint = millisecondsOf([&] { b.paintWall(); });
    QScrollBar* bar = b.wall.verticalScrollBar();
    double longest = 0;
    double total = 0;
    int steps = 0;
    for (auto _ : state) {
        const double step = millisecondsOf([&] {
            bar->setValue(bar->value() + bar->pageStep());
            b.paintWall();
        });
        longest = std::max(longest, step);
        total += step;
        ++steps;
        state.SetIterationTime(step / 1000);
    }
    if (b.wall.thumbnailReads() < steps)
        state.SkipWithError("a scroll step read no thumbnails");
    double gridPaints = 0;
    constexpr int kGridPaints = 20;
    QScrollBar* gridBar = b.grid.cellArea()->parentWidget()->findChild<QScrollBar*>();
    for (int i = 0; i < kGridPaints; ++i) {
        gridPaints += millisecondsOf([&] {
            if (gridBar)
                gridBar->setValue(gridBar->value() + gridBar->pageStep());
            b.grid.render(&b.canvas);
        });
    }
    const double gridPaint = gridPaints / kGridPaints;
    state.counters["longest_step_ms"] = benchmark::Counter(longest);
    state.counters["first_paint_ms"] = benchmark::Counter(firstPaint);
    state.counters["layout_ms"] = benchmark::Counter(layout);
    state.counters["grid_paint_ms"] = benchmark::Counter(gridPaint);
    state.counters["ratio"] = benchmark::Counter(total / steps / gridPaint);
    state.counters["cached"] = benchmark::Counter(b.wall.cachedThumbnails());
}
BENCHMARK(BM_CoverWallScroll)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(60)->UseManualTime();
