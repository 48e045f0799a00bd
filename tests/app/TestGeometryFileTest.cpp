#include "app/TestGeometryFile.h"
#include "tests/support/WaitFor.h"
#include "ui/FilmGrid.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window with the kinds of parts the file names.
struct Window {
    QWidget window;
    QToolBar* bar = new QToolBar(&window);
    QAction* action = bar->addAction(QStringLiteral("Act"));
    QPushButton* named = new QPushButton(QStringLiteral("Named"), &window);
    QPushButton* unnamed = new QPushButton(QStringLiteral("&Go"), &window);
    QLabel* hidden = new QLabel(QStringLiteral("hidden"), &window);
    FilmGrid* grid = new FilmGrid(&window);

    Window()
    {
        window.setObjectName(QStringLiteral("TestWindow"));
        action->setObjectName(QStringLiteral("ActionA"));
        named->setObjectName(QStringLiteral("NamedButton"));
        hidden->setObjectName(QStringLiteral("HiddenLabel"));
        grid->setObjectName(QStringLiteral("Grid"));
        for (const char* name : {"ColA", "ColB", "ColC"}) {
            GridColumn column;
            column.name = QString::fromLatin1(name);
            column.header = column.name;
            grid->addColumn(column);
        }
        grid->setColumnVisible(2, false);
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{bar, named, unnamed, hidden, grid})
            layout->addWidget(w);
        window.resize(500, 400);
    }

    void show()
    {
        window.show();
        hidden->hide();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QString id() const { return QString::number(window.internalWinId()); }

    QString place(const QString& name, const QWidget* widget) const
    {
        const QPoint at = widget->mapTo(&window, QPoint());
        return QStringLiteral("place\t%1\t%2\t%3\t%4\t%5\t%6")
            .arg(id(), name)
            .arg(at.x())
            .arg(at.y())
            .arg(widget->width())
            .arg(widget->height());
    }

    // The column's line as the grid's own geometry has it.
    QString column(int index) const
    {
        const int left = grid->cellArea()
                             ->mapTo(&window, QPoint(grid->columnLeft(index) - grid->horizontalScroll(), 0))
                             .x();
        return QStringLiteral("column\t%1\tGrid\t%2\t%3\t%4")
            .arg(id(), grid->column(index).name)
            .arg(left)
            .arg(left + grid->columnWidth(index));
    }
};

QStringList lines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(TestGeometryFileTest, TheTextPlacesEachShownPartInItsWindow)
{
    Window w;
    w.show();
    const QStringList text = lines(testGeometryText(7));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(text.first(), u"sync\t7"_qs);
    EXPECT_TRUE(text.contains(QStringLiteral("window\t%1\tTestWindow\t500\t400\t").arg(w.id())))
        << text.join(u'\n').toStdString();
    EXPECT_TRUE(text.contains(w.place(u"NamedButton"_qs, w.named)));
    EXPECT_TRUE(text.contains(w.place(u"Go"_qs, w.unnamed)));
    EXPECT_TRUE(text.contains(w.place(u"ActionA"_qs, w.bar->widgetForAction(w.action))));
    EXPECT_TRUE(text.contains(w.place(u"Grid"_qs, w.grid)));
    EXPECT_TRUE(text.contains(w.column(0)));
    EXPECT_TRUE(text.contains(w.column(1)));
    for (const QString& line : text) {
        EXPECT_FALSE(line.contains(u"HiddenLabel"_qs)) << "a hidden widget has no place";
        EXPECT_FALSE(line.contains(u"\tColC\t"_qs)) << "a hidden column has no place";
    }

    // A column that widens moves the next one.
    w.grid->setColumnWidth(0, w.grid->columnWidth(0) + 37);
    const QStringList wider = lines(testGeometryText(7));
    EXPECT_TRUE(wider.contains(w.column(1)));
    EXPECT_FALSE(wider.contains(text.filter(u"\tColB\t"_qs).value(0)));
}

TEST(TestGeometryFileTest, TheFileIsWrittenWholeOncePaintedAndAgainWhenAPartResizes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(u"geometry"_qs);
    qputenv("REELBOOK_TEST_GEOMETRY", QFile::encodeName(file));
    Window w;
    installTestGeometryFile(w.window);
    qunsetenv("REELBOOK_TEST_GEOMETRY");
    EXPECT_FALSE(QFile::exists(file)) << "nothing before the window has painted";
    w.show();
    const auto contents = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    EXPECT_SOON(lines(contents()).contains(w.place(u"NamedButton"_qs, w.named)));

    w.named->setFixedWidth(w.named->width() + 23);
    EXPECT_SOON(lines(contents()).contains(w.place(u"NamedButton"_qs, w.named)));
    w.grid->setColumnWidth(1, w.grid->columnWidth(1) + 11);
    EXPECT_SOON(lines(contents()).contains(w.column(1)));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"geometry"_qs})
        << "written through a temporary file renamed over it";
}
