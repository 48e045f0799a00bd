#include "SearchPanel.h"

#include "FilmGrid.h"
#include "FilmListBinding.h"
#include "FriendsTab.h"
#include "OwnMoviesGrid.h"
#include "core/HandlerGuard.h"
#include "store/FilmList.h"

#include <QDockWidget>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

// Places from the panel's top left corner.
constexpr int kLeft = 8;
constexpr int kEditTop = 32;
constexpr int kButtonTop = 56;
constexpr int kGap = 2;
constexpr int kBottom = 8;

} // namespace

SearchPanel::SearchPanel(QDockWidget& dock, const Controls& controls, FilmListBinding& films,
                         std::function<void()> reload, FilmListBinding::CopiesReader readCopies)
    : QWidget(&dock)
    , m_label(new QLabel(this))
    , m_edit(new QLineEdit(this))
    , m_button(new QPushButton(this))
    , m_dock(dock)
    , m_films(films)
    , m_reload(std::move(reload))
    , m_readCopies(std::move(readCopies))
    , m_rightMargin(controls.rightMargin)
{
    setObjectName(dock.objectName() + QStringLiteral("Contents"));
    m_label->setObjectName(QLatin1String(controls.label));
    m_label->setTextFormat(Qt::PlainText);
    m_edit->setObjectName(QLatin1String(controls.edit));
    m_button->setObjectName(QLatin1String(controls.button));
    m_label->setBuddy(m_edit);
    if (controls.help) {
        m_help = new QLabel(this);
        m_help->setObjectName(QLatin1String(controls.help));
        m_help->setTextFormat(Qt::PlainText);
        m_help->setWordWrap(true);
        QFont small = m_help->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        m_help->setFont(small);
    }
    applyTexts();
    dock.setWidget(this);

    m_films.setTitleSearch([edit = QPointer<QLineEdit>(m_edit)] { return edit ? edit->text() : QString(); });
    connect(&m_films.grid(), &FilmGrid::cellChanged, this,
            guardedSlot([this](int column, int row) { titleChanged(column, row); }));
}

QString SearchPanel::text() const
{
    return m_edit->text();
}

void SearchPanel::applyTexts(const Language& language)
{
    m_dock.setWindowTitle(language.text(u"SearchPanel", 1, QStringLiteral("Search Panel")));
    m_label->setText(language.text(u"SearchPanel", 2, QStringLiteral("Название фильма:")));
    m_button->setText(language.text(u"SearchPanel", 3, QStringLiteral("Очистить строку поиска")));
    if (m_help)
        m_help->setText(language.text(u"SearchPanel", 4,
                                      QStringLiteral("Поиск по полям: year:1979, year:1970..1979, director:, "
                                                     "cast:, genre:, country:, seen:yes|no, rating:>=8, "
                                                     "medium:dvd, lent:yes, folder:")));
    updateGeometry();
    TBXDockableSearchPanelResize();
}

void SearchPanel::filterGrid()
{
    FilmGrid& grid = m_films.grid();
    const QString search = text();
    m_films.releaseShown();
    if (search.isEmpty()) {
        // The hidden rows are still there: they are shown as they are, the copies the catalogue
        // changed since they were read brought up to date first.
        if (m_films.catchUp(m_readCopies))
            m_films.showRowsMatching(search);
        else
            m_reload();
    } else
        m_films.showRowsMatching(search);
    if (const int first = grid.firstVisibleRow(); first >= 0)
        grid.scrollToRow(first);
    grid.cellArea()->update();
}

void SearchPanel::clearText()
{
    // Clearing emits textChanged when there was text, so the derived panel's change handler runs.
    m_edit->clear();
}

void SearchPanel::titleChanged(int column, int row)
{
    const int title = m_films.column(FilmListBinding::Field::Name);
    if (column != title || text().isEmpty())
        return;
    const int32_t key = m_films.key(row);
    // The input row's entry, which its refresh looks at, and films held shown stay.
    if (key == 0 || m_films.heldShown(key))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, key] {
            guarded([&] {
                const QString search = text();
                const int row = m_films.rowOf(key);
                if (row >= 0 && !search.isEmpty())
                    m_films.showRowsMatching(search, [row](int each) { return each == row; });
            });
        },
        Qt::QueuedConnection);
}

int SearchPanel::controlHeight(const QWidget* control) const
{
    return control->sizeHint().height();
}

int SearchPanel::helpHeight(int width) const
{
    return m_help ? m_help->heightForWidth(std::max(1, width)) + kGap : 0;
}

void SearchPanel::TBXDockableSearchPanelResize()
{
    const int width = std::max(0, this->width() - kLeft - m_rightMargin);
    const int labelHeight = controlHeight(m_label);
    const int editHeight = controlHeight(m_edit);
    // A large font pushes the controls down rather than over each other.
    const int editTop = std::max(kEditTop, labelHeight + 2 * kGap);
    const int help = helpHeight(width);
    const int buttonTop = std::max(kButtonTop, editTop + editHeight + kGap) + help;
    m_label->setGeometry(kLeft, std::max(kGap, editTop - labelHeight - kGap), width, labelHeight);
    m_edit->setGeometry(kLeft, editTop, width, editHeight);
    if (m_help)
        m_help->setGeometry(kLeft, editTop + editHeight + kGap, width, help - kGap);
    m_button->setGeometry(kLeft, buttonTop, width, controlHeight(m_button));
}

void SearchPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    TBXDockableSearchPanelResize();
}

QSize SearchPanel::minimumSizeHint() const
{
    const int editTop = std::max(kEditTop, controlHeight(m_label) + 2 * kGap);
    const int buttonTop = std::max(kButtonTop, editTop + controlHeight(m_edit) + kGap) +
                          helpHeight(width() - kLeft - m_rightMargin);
    // The button's whole text stays readable however narrow a restored layout made the panel.
    const int widest = std::max({m_label->minimumSizeHint().width(), m_button->sizeHint().width(), 40});
    return {kLeft + widest + m_rightMargin, buttonTop + controlHeight(m_button) + kBottom};
}

QSize SearchPanel::sizeHint() const
{
    const QSize least = minimumSizeHint();
    const int widest = std::max(m_label->sizeHint().width(), m_button->sizeHint().width());
    // No cap here, so the preferred width has room for the longer of the two captions in full.
    return {std::max(least.width(), kLeft + widest + m_rightMargin), least.height()};
}

OwnMoviesSearchPanel::OwnMoviesSearchPanel(QDockWidget& dock, OwnMoviesGrid& own)
    : SearchPanel(
          dock, {"TBXLabel1", "Edit1", "bbtnSearch", 15, "searchHelp"}, own.films(),
          [&own] { own.RefreshGrid(0, true, false); },
          [&own](const std::vector<int32_t>& keys) {
              return readFilmListCopies(0, own.folderFilterValue(), keys);
          })
    , TBXLabel1(m_label)
    , Edit1(m_edit)
    , bbtnSearch(m_button)
    , searchHelp(m_help)
{
    connect(Edit1, &QLineEdit::textChanged, this, [this] { guarded([this] { Edit1Change(); }); });
    connect(bbtnSearch, &QPushButton::clicked, this, guardedSlot([this] { bbtnSearchClick(); }));
}

FriendsSearchPanel::FriendsSearchPanel(FriendsTab& friends)
    : SearchPanel(*friends.TBXDockableSerchFriends, {"TBXLabel2", "Edit2", "bbtnSearchFriend", 11},
                  friends.films(), [&friends] { friends.RefreshFriendsGrid(false); }, {})
    , TBXLabel2(m_label)
    , Edit2(m_edit)
    , bbtnSearchFriend(m_button)
{
    connect(Edit2, &QLineEdit::textChanged, this, [this] { guarded([this] { Edit2Change(); }); });
    connect(bbtnSearchFriend, &QPushButton::clicked, this, guardedSlot([this] { bbtnSearchFriendClick(); }));
}
