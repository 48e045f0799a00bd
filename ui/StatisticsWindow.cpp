#include "StatisticsWindow.h"

#include "FilmGrid.h"
#include "FilmListBinding.h"
#include "OwnMoviesGrid.h"
#include "core/CatalogueError.h"
#include "core/CodeTables.h"
#include "core/HandlerGuard.h"
#include "core/ReplaceableTexts.h"
#include "store/FilmListChanges.h"

#include <QAbstractItemModel>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QPieSeries>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {

const char* const kChartNames[] = {"medium", "quality", "decade", "genre", "seen", "lent", "directors"};
static_assert(std::size(kChartNames) == static_cast<size_t>(StatisticsWindow::Chart::Count));

void clearChart(QChart* chart)
{
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

// A whole step of 1, 2 or 5 times a power of ten that divides the axis up to `most` in at
// most five steps.
int tickStep(int most)
{
    int step = 1;
    for (int scale = 1;; scale *= 10) {
        for (const int factor : {1, 2, 5}) {
            step = factor * scale;
            if (most <= 5 * step)
                return step;
        }
    }
}

// One bar per category, its value written on it; horizontal bars run from the top down.
void drawBars(QChart* chart, const QStringList& categories, const QList<int>& values,
              const QString& categoryTitle, const QString& valueTitle, bool horizontal)
{
    clearChart(chart);
    QStringList names = categories;
    QList<int> counts = values;
    if (horizontal) {
        std::reverse(names.begin(), names.end());
        std::reverse(counts.begin(), counts.end());
    }
    auto* set = new QBarSet(valueTitle);
    for (const int count : counts)
        set->append(count);
    QAbstractBarSeries* series = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                            : static_cast<QAbstractBarSeries*>(new QBarSeries);
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    chart->addSeries(series);

    auto* categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(names);
    categoryAxis->setTitleText(categoryTitle);
    auto* valueAxis = new QValueAxis;
    const int most = counts.isEmpty() ? 0 : *std::max_element(counts.cbegin(), counts.cend());
    const int step = tickStep(most);
    const int top = std::max(1, (most + step - 1) / step) * step;
    valueAxis->setRange(0, top);
    valueAxis->setTickCount(top / step + 1);
    valueAxis->setLabelFormat(QStringLiteral("%d"));
    valueAxis->setTitleText(valueTitle);
    chart->addAxis(categoryAxis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(valueAxis, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(categoryAxis);
    series->attachAxis(valueAxis);
    chart->legend()->hide();
}

// Two slices, each named with its count in the legend.
void drawPie(QChart* chart, const QString& first, int firstCount, const QString& second, int secondCount)
{
    clearChart(chart);
    auto* series = new QPieSeries;
    for (const auto& [name, count] : {std::pair{first, firstCount}, std::pair{second, secondCount}}) {
        series->append(name + u": "_qs + QString::number(count), count);
    }
    chart->addSeries(series);
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->show();
}

QStringList names(const QList<NameCount>& list)
{
    QStringList result;
    for (const NameCount& entry : list)
        result << entry.name;
    return result;
}

QList<int> titles(const QList<NameCount>& list)
{
    QList<int> result;
    for (const NameCount& entry : list)
        result << entry.titles;
    return result;
}

} // namespace

StatisticsWindow::StatisticsWindow(OwnMoviesGrid& films, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_films(films)
{
    setObjectName(QStringLiteral("StatisticsWindow"));
    resize(900, 700);
    auto* outer = new QVBoxLayout(this);
    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("totals"));
    outer->addWidget(m_totals);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* charts = new QWidget(scroll);
    auto* grid = new QGridLayout(charts);
    for (size_t i = 0; i < m_views.size(); ++i) {
        auto* chart = new QChart;
        chart->setObjectName(QLatin1String(kChartNames[i]));
        chart->setAnimationOptions(QChart::NoAnimation);
        auto* view = new QChartView(chart, charts);
        view->setObjectName(QLatin1String(kChartNames[i]));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(380, 260);
        m_views[i] = view;
        // The directors' names need the width of both columns.
        const bool wide = static_cast<Chart>(i) == Chart::Directors;
        grid->addWidget(view, static_cast<int>(i / 2), static_cast<int>(i % 2), 1, wide ? 2 : 1);
    }
    scroll->setWidget(charts);
    outer->addWidget(scroll, 1);

    m_recountTimer.setSingleShot(true);
    m_recountTimer.setInterval(kRecountDelayMs);
    connect(&m_recountTimer, &QTimer::timeout, this, [this] {
        // A reading that cannot begin leaves the details as they were; the rows are counted.
        try {
            readDetailsIfChanged();
        } catch (const CatalogueError& error) {
            logErrorDetail(error);
        }
        recount();
    });
    // Between events: each slice is one short read.
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &StatisticsWindow::readDetailSlices);

    const QAbstractItemModel* model = m_films.grid().model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &StatisticsWindow::rowsChanged);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &StatisticsWindow::rowsChanged);
    connect(model, &QAbstractItemModel::rowsMoved, this, &StatisticsWindow::rowsChanged);
    connect(model, &QAbstractItemModel::dataChanged, this, &StatisticsWindow::rowsChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &StatisticsWindow::rowsChanged);
    connect(model, &QAbstractItemModel::layoutChanged, this, &StatisticsWindow::rowsChanged);

    setWindowTitle(Txt(TextId::TxtStatisticsCaption));
}

StatisticsWindow::~StatisticsWindow() = default;

QChart* StatisticsWindow::chart(Chart which) const
{
    return m_views[static_cast<size_t>(which)]->chart();
}

void StatisticsWindow::open()
{
    readDetailsIfChanged();
    recount();
    show();
    raise();
    activateWindow();
}

void StatisticsWindow::applyTexts()
{
    setWindowTitle(Txt(TextId::TxtStatisticsCaption));
    draw();
}

void StatisticsWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Shown other than by open(): what changed while hidden is counted a moment later.
    if (m_stale)
        rowsChanged();
}

void StatisticsWindow::rowsChanged()
{
    m_stale = true;
    if (isVisible() && !m_recountTimer.isActive())
        m_recountTimer.start();
}

void StatisticsWindow::readDetailsIfChanged()
{
    const uint64_t since = m_reader ? m_readingSince : m_detailsReadAt;
    if ((m_reader || m_detailsRead) && since == filmListChanges())
        return;
    // Changes of single copies (edits, lending, filing) leave every title's details as they were.
    if ((m_reader || m_detailsRead) && copiesChangedSince(since)) {
        (m_reader ? m_readingSince : m_detailsReadAt) = filmListChanges();
        return;
    }
    m_reader.reset();
    m_sliceTimer.stop();
    m_readingSince = filmListChanges();
    m_reader = std::make_unique<CollectionFactsReader>();
    m_sliceTimer.start();
}

void StatisticsWindow::readDetailSlices()
{
    try {
        // A change of more than single copies while reading: what was read may be stale.
        readDetailsIfChanged();
        if (!m_reader || m_reader->readSlice())
            return;
    } catch (const CatalogueError& error) {
        logErrorDetail(error);
        m_reader.reset();
        m_sliceTimer.stop();
        return;
    }
    m_facts = m_reader->takeFacts();
    m_detailsRead = true;
    m_detailsReadAt = m_readingSince;
    m_reader.reset();
    m_sliceTimer.stop();
    if (isVisible())
        recount();
    else
        m_stale = true;
}

void StatisticsWindow::recount()
{
    m_recountTimer.stop();
    FilmGrid& grid = m_films.grid();
    const FilmListBinding& binding = m_films.films();
    const int key = binding.column(FilmListBinding::Field::Key);
    const int filmType = binding.column(FilmListBinding::Field::FilmType);
    const int quality = binding.column(FilmListBinding::Field::Quality);
    const int seen = binding.column(FilmListBinding::Field::Seen);
    const int borrower = binding.column(FilmListBinding::Field::Borrower);
    std::vector<ShownCopy> copies;
    copies.reserve(static_cast<size_t>(grid.rowCount()));
    for (int row = 0; row < grid.rowCount(); ++row) {
        if (!grid.rowVisible(row))
            continue;
        ShownCopy& copy = copies.emplace_back();
        const int32_t copyKey = grid.cellInt(key, row);
        // A row the binding did not write (none should be) stands for a title of its own.
        const int32_t title = binding.titleOf(copyKey);
        copy.titleId = title != 0 ? title : -copyKey;
        copy.filmType = grid.cellInt(filmType, row);
        copy.quality = grid.cellInt(quality, row);
        copy.seen = grid.cellInt(seen, row) == 0; // entry 0 of the seen table
        copy.lent = !grid.cell(borrower, row).toString().isEmpty();
    }
    m_counts = countCollection(copies, m_facts, static_cast<int>(codeTable(CodeTableId::FilmType).size()),
                               static_cast<int>(codeTable(CodeTableId::Quality).size()));
    m_stale = false;
    draw();
    emit recounted();
}

void StatisticsWindow::draw()
{
    const CollectionCounts& c = m_counts;
    QString totals =
        formatText(Txt(TextId::TxtStatisticsTotals), {QString::number(c.titles), QString::number(c.copies)});
    if (m_reader)
        totals += u' ' + Txt(TextId::TxtStatisticsReading);
    m_totals->setText(totals);

    const QString copiesAxis = Txt(TextId::TxtStatisticsCopiesAxis);
    const QString titlesAxis = Txt(TextId::TxtStatisticsTitlesAxis);
    QChart* medium = chart(Chart::Medium);
    medium->setTitle(Txt(TextId::TxtStatisticsByMedium));
    drawBars(medium, codeTable(CodeTableId::FilmType), c.copiesByMedium, Txt(TextId::TxtStatisticsMediumAxis),
             copiesAxis, false);
    QChart* byQuality = chart(Chart::Quality);
    byQuality->setTitle(Txt(TextId::TxtStatisticsByQuality));
    drawBars(byQuality, codeTable(CodeTableId::Quality), c.copiesByQuality,
             Txt(TextId::TxtStatisticsQualityAxis), copiesAxis, true);

    // Every decade from the first to the last, the empty ones too.
    QStringList decades;
    QList<int> decadeTitles;
    if (!c.titlesByDecade.isEmpty()) {
        for (int decade = c.titlesByDecade.firstKey(); decade <= c.titlesByDecade.lastKey(); decade += 10) {
            decades << formatTxt(TextId::TxtStatisticsDecade, QString::number(decade));
            decadeTitles << c.titlesByDecade.value(decade);
        }
    }
    QChart* decade = chart(Chart::Decade);
    decade->setTitle(Txt(TextId::TxtStatisticsByDecade));
    drawBars(decade, decades, decadeTitles, Txt(TextId::TxtStatisticsDecadeAxis), titlesAxis, false);

    const QList<NameCount> genres = c.titlesByGenre.mid(0, kShownGenres);
    QChart* genre = chart(Chart::Genre);
    genre->setTitle(Txt(TextId::TxtStatisticsByGenre));
    drawBars(genre, names(genres), titles(genres), Txt(TextId::TxtStatisticsGenreAxis), titlesAxis, true);

    const QStringList& seenTable = codeTable(CodeTableId::Seen);
    QChart* seen = chart(Chart::Seen);
    seen->setTitle(Txt(TextId::TxtStatisticsSeen));
    drawPie(seen, seenTable.value(0), c.seenTitles, seenTable.value(1), c.notSeenTitles);
    QChart* lent = chart(Chart::Lent);
    lent->setTitle(Txt(TextId::TxtStatisticsLent));
    drawPie(lent, Txt(TextId::TxtStatisticsLentSlice), c.lentCopies, Txt(TextId::TxtStatisticsHomeSlice),
            c.copiesAtHome);

    QChart* directors = chart(Chart::Directors);
    directors->setTitle(Txt(TextId::TxtStatisticsDirectors));
    drawBars(directors, names(c.topDirectors), titles(c.topDirectors), Txt(TextId::TxtStatisticsDirectorAxis),
             titlesAxis, true);
}
