#include "FriendsTab.h"

#include "FilmGrid.h"
#include "FriendPictures.h"
#include "FriendsMoviesColumns.h"
#include "core/CodeTables.h"
#include "core/HandlerGuard.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "exchange/TMessagesDispatcher.h"
#include "lang/Language.h"
#include "store/CatalogueDatabase.h"
#include "store/FriendsTabOperations.h"
#include "store/MovedAccount.h"
#include "store/StoredVariables.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>

using namespace FriendsColumn;

namespace {

// Each list entry carries its friend code and its picture's index. The index doubles as the kind
// of entry, which is how the all-friends entry and unconfirmed friends are told apart later.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

int imageOf(const QListWidgetItem* item)
{
    return item->data(kImageRole).toInt();
}

// The object name matters for the welcome labels, as applyTexts finds them by it. Plain text
// format keeps a translated text with angle brackets from being read as markup.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// Returns the grid it was given so that the constructor can add the columns inside the argument of
// the FilmListBinding, which thus receives a grid whose columns already exist.
FilmGrid& withFriendsColumns(FilmGrid& grid)
{
    grid.setObjectName(QStringLiteral("NextGrid2"));
    addFriendsMoviesColumns(grid);
    return grid;
}

} // namespace

FriendsTab::FriendsTab(QMainWindow& tab, QWidget& client, TMessagesDispatcher& dispatcher, QObject* parent)
    : QObject(parent)
    , m_tab(tab)
    , m_dispatcher(dispatcher)
{
    const QList<QPixmap>& pictures = FriendPictures::images();

    TBXDockableFriendList = new QDockWidget(QStringLiteral("Friends List"), &tab);
    TBXDockableFriendList->setObjectName(QStringLiteral("TBXDockableFriendList"));
    auto* listPanel = new QWidget(TBXDockableFriendList);
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    TBXToolbar5 = new QToolBar(listPanel);
    TBXToolbar5->setObjectName(QStringLiteral("TBXToolbar5"));
    TBXToolbar5->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    TBXItem24 = TBXToolbar5->addAction(QIcon(pictures[FriendPictures::Add]), Txt(TextId::TxtAddFriendButton));
    TBXItem24->setObjectName(QStringLiteral("TBXItem24"));
    TBXItem23 =
        TBXToolbar5->addAction(QIcon(pictures[FriendPictures::Delete]), Txt(TextId::TxtDeleteFriendButton));
    TBXItem23->setObjectName(QStringLiteral("TBXItem23"));
    ListViewFriends = new QListWidget(listPanel);
    ListViewFriends->setObjectName(QStringLiteral("ListViewFriends"));
    ListViewFriends->setViewMode(QListView::ListMode);
    ListViewFriends->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewFriends->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listLayout->addWidget(TBXToolbar5);
    listLayout->addWidget(ListViewFriends);
    TBXDockableFriendList->setWidget(listPanel);
    tab.addDockWidget(Qt::LeftDockWidgetArea, TBXDockableFriendList);

    TBXDockableSerchFriends = new QDockWidget(QStringLiteral("Search Panel"), &tab);
    TBXDockableSerchFriends->setObjectName(QStringLiteral("TBXDockableSerchFriends"));
    // Its contents are the friends search panel's.
    tab.addDockWidget(Qt::LeftDockWidgetArea, TBXDockableSerchFriends);
    tab.splitDockWidget(TBXDockableFriendList, TBXDockableSerchFriends, Qt::Vertical);

    auto* clientLayout = new QVBoxLayout(&client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    m_friendsClient = new QWidget(&client);
    auto* bands = new QVBoxLayout(m_friendsClient);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    Panel2 = makeLabel(m_friendsClient, "Panel2", QString());
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setFixedHeight(41);
    Panel2->hide();
    Panel3 = new QWidget(m_friendsClient);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(41);
    auto* panel3Layout = new QVBoxLayout(Panel3);
    panel3Layout->setContentsMargins(0, 0, 0, 0);
    Label5 = makeLabel(Panel3, "Label5", QString());
    Label5->setAlignment(Qt::AlignCenter);
    panel3Layout->addWidget(Label5);
    NextGrid2 = new FilmGrid(m_friendsClient);
    m_films =
        std::make_unique<FilmListBinding>(withFriendsColumns(*NextGrid2), friendsMoviesFilmListColumns());
    NextGrid2->setInputRowEnabled(false);
    bands->addWidget(Panel2);
    bands->addWidget(Panel3);
    bands->addWidget(NextGrid2, 1);
    clientLayout->addWidget(m_friendsClient);

    Panel1 = new QWidget(&client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* steps = new QVBoxLayout(Panel1);
    steps->addStretch(1);
    steps->addWidget(makeLabel(Panel1, "Label1", Txt(TextId::TxtRegWelcomeHeading), true));
    steps->addWidget(makeLabel(Panel1, "Label2", Txt(TextId::TxtRegWelcomeStep1)));
    BitBtn3 = new QPushButton(Txt(TextId::TxtRegWelcomeButton), Panel1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    QFont bold = BitBtn3->font();
    bold.setBold(true);
    BitBtn3->setFont(bold);
    steps->addWidget(BitBtn3, 0, Qt::AlignLeft);
    steps->addWidget(makeLabel(Panel1, "Label3", Txt(TextId::TxtRegWelcomeStep2)));
    steps->addWidget(makeLabel(Panel1, "Label4", Txt(TextId::TxtRegWelcomeStep3)));
    steps->addStretch(2);
    Panel1->hide();
    clientLayout->addWidget(Panel1);

    connect(TBXItem24, &QAction::triggered, this, guardedSlot([this] { TBXItemAddFriend(); }));
    connect(TBXItem23, &QAction::triggered, this, guardedSlot([this] { TBXItemDeleteFriend(); }));
    connect(ListViewFriends, &QListWidget::itemClicked, this,
            [this](QListWidgetItem*) { guarded([this] { ListViewFriendsClick(true); }); });
    // A choice made with the keyboard acts as a click; a mouse press is left to its click.
    connect(ListViewFriends, &QListWidget::itemSelectionChanged, this, [this] {
        if (QApplication::mouseButtons() == Qt::NoButton)
            guarded([this] { ListViewFriendsClick(true); });
    });
    connect(BitBtn3, &QPushButton::clicked, this, guardedSlot([this] { BitBtn3Click(); }));

    // The notice follows the rows, whoever changes them: a refresh, an added or deleted friend.
    QAbstractItemModel* rows = ListViewFriends->model();
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, changed, this, &FriendsTab::showNoFriendsNotice);
    connect(rows, &QAbstractItemModel::modelReset, this, &FriendsTab::showNoFriendsNotice);
    showNoFriendsNotice();
}

FriendsTab::~FriendsTab() = default;

// Needs the columns to exist. The pictures given at design time are read back from each column and
// passed on with the new items, so that setting the texts doesn't drop them.
void FriendsTab::PrepereNextGridExecute()
{
    const struct {
        int column;
        CodeTableId table;
    } combos[] = {
        {NxComboBoxDeviceType2, CodeTableId::FilmType},
        {NxComboBoxFilmQuality2, CodeTableId::Quality},
        {NxComboBoxMarket2, CodeTableId::Marker},
        {NxComboBoxSee2, CodeTableId::Seen},
    };
    for (const auto& c : combos) {
        NextGrid2->setColumnItems(c.column, codeTable(c.table), NextGrid2->column(c.column).itemImages);
        NextGrid2->setColumnDefault(c.column, 0);
    }
}

void FriendsTab::applyTexts(const Language& language)
{
    // [FriendsList] 1 to 6
    TBXDockableFriendList->setWindowTitle(language.text(u"FriendsList", 1, u"Friends List"_qs));
    TBXItem24->setText(Txt(TextId::TxtAddFriendButton));
    TBXItem23->setText(Txt(TextId::TxtDeleteFriendButton));
    // The list isn't rebuilt on a change of language, so the all-friends entry is renamed in
    // place. The other entries show nicknames or codes, which have no translation.
    for (int row = 0; row < ListViewFriends->count(); ++row) {
        if (imageOf(ListViewFriends->item(row)) == FriendPictures::AllFriends)
            ListViewFriends->item(row)->setText(Txt(TextId::TxtAllFriends));
    }
    Panel2->setText(language.text(u"FriendsList", 5, QString()));
    Label5->setText(language.text(u"FriendsList", 6, QString()));
    // [SearchPanel] 1
    TBXDockableSerchFriends->setWindowTitle(language.text(u"SearchPanel", 1, u"Search Panel"_qs));
    // [regWelcome] 1 to 5
    const struct {
        const char* label;
        TextId text;
    } steps[] = {
        {"Label1", TextId::TxtRegWelcomeHeading},
        {"Label2", TextId::TxtRegWelcomeStep1},
        {"Label3", TextId::TxtRegWelcomeStep2},
        {"Label4", TextId::TxtRegWelcomeStep3},
    };
    for (const auto& step : steps) {
        // The labels aren't kept as members, so each is looked up among the direct children of
        // Panel1; a name that finds nothing is skipped.
        if (auto* label = Panel1->findChild<QLabel*>(QLatin1String(step.label), Qt::FindDirectChildrenOnly))
            label->setText(Txt(step.text));
    }
    BitBtn3->setText(Txt(TextId::TxtRegWelcomeButton));
    applyFriendsMoviesHeaders(*NextGrid2, language);
}

void FriendsTab::addEntry(const QString& caption, int code, int image)
{
    // Filled before it joins the list, so that whoever follows the rows sees the entry whole, and
    // because an item that is not in its list yet is looked for among all the others at each
    // change, which makes a long list quadratic to build.
    auto* item = new QListWidgetItem(QIcon(FriendPictures::images()[image]), caption);
    item->setData(kCodeRole, code);
    item->setData(kImageRole, image);
    ListViewFriends->addItem(item);
}

void FriendsTab::RefreshFriendsIfChanged()
{
    const Catalogue& c = catalogue();
    if (m_refreshed && m_refreshedFile == c.currentFile && m_refreshedSerial == c.writeSerial())
        return;
    RefreshFriends();
}

void FriendsTab::RefreshFriends()
{
    // Taken before the reads: a write made while they run makes the next tick read again.
    const QString file = catalogue().currentFile;
    const quint64 serial = catalogue().writeSerial();
    m_refreshed = false;
    int remembered = 0;
    for (int row = 0; row < ListViewFriends->count(); ++row) {
        if (ListViewFriends->item(row)->isSelected()) {
            remembered = ListViewFriends->item(row)->data(kCodeRole).toInt();
            break;
        }
    }
    const QList<ListedFriend> friends = readListedFriends();
    const QSignalBlocker quiet(ListViewFriends);
    ListViewFriends->setUpdatesEnabled(false);
    ListViewFriends->clear();
    addEntry(Txt(TextId::TxtAllFriends), 0, FriendPictures::AllFriends);
    int selectRow = 0;
    for (const ListedFriend& f : friends) {
        const QString caption = f.nickname.isEmpty() ? QString::number(f.code) : f.nickname;
        addEntry(caption, f.code, f.state == 2 ? FriendPictures::Confirmed : FriendPictures::Unconfirmed);
        if (f.code == remembered && remembered != 0)
            selectRow = ListViewFriends->count() - 1;
    }
    ListViewFriends->item(selectRow)->setSelected(true);
    ListViewFriends->setCurrentRow(selectRow, QItemSelectionModel::NoUpdate);
    ListViewFriends->setUpdatesEnabled(true);
    ListViewFriendsClick(false);
    m_refreshedFile = file;
    m_refreshedSerial = serial;
    m_refreshed = true;
}

void FriendsTab::showNoFriendsNotice()
{
    bool anyFriend = false;
    for (int row = 0; row < ListViewFriends->count() && !anyFriend; ++row)
        anyFriend = imageOf(ListViewFriends->item(row)) != FriendPictures::AllFriends;
    Panel3->setVisible(!anyFriend);
}

QList<int32_t> FriendsTab::selectedFriendCodes() const
{
    QList<int32_t> codes;
    for (int row = 0; row < ListViewFriends->count(); ++row) {
        const QListWidgetItem* item = ListViewFriends->item(row);
        if (!item->isSelected())
            continue;
        // One all-friends entry outweighs the rest: the codes gathered so far are dropped, and the
        // empty list asks for everyone's films.
        if (imageOf(item) == FriendPictures::AllFriends)
            return {};
        codes.append(item->data(kCodeRole).toInt());
    }
    return codes;
}

void FriendsTab::ListViewFriendsClick(bool fromUser)
{
    const QListWidgetItem* first = nullptr;
    for (int row = 0; row < ListViewFriends->count() && !first; ++row) {
        if (ListViewFriends->item(row)->isSelected())
            first = ListViewFriends->item(row);
    }
    if (!first)
        return;
    Panel2->setVisible(imageOf(first) == FriendPictures::Unconfirmed);
    RefreshFriendsGrid(fromUser);
}

void FriendsTab::RefreshFriendsGrid(bool clear)
{
    // An empty list of codes reads every friend's films: the all-friends entry or no selection.
    m_films->merge(readFriendsFilmList(selectedFriendCodes()), true, clear);
}

// Validates the typed code before anything is stored; cancelling or a refused code leaves storage
// and list unchanged. An accepted code is stored first, then announced, then listed.
void FriendsTab::TBXItemAddFriend()
{
    QInputDialog dialog(&m_tab);
    dialog.setObjectName(QStringLiteral("AddFriendDialog"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(Txt(TextId::TxtAddFriendCaption));
    dialog.setLabelText(Txt(TextId::TxtFriendIdPrompt));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString text = dialog.textValue();
    bool ok = false;
    // Fails for empty text, for letters as in "12a" and for numbers beyond an int such as
    // 3000000000; all of them end in the same message.
    const int code = text.toInt(&ok, 10);
    if (!ok) {
        ShowMsg(formatTxt(TextId::ErrFriendCodeNotNumber, text), DialogType::Error, mbOK);
        return;
    }
    // A row for 0 or for the user's own code would stand for the user.
    if (code == 0 || code == GetVar(QStringLiteral("login")).toInt()) {
        // A login that isn't a number converts to 0, and then 0 is the one code refused.
        ShowMsg(formatTxt(TextId::ErrFriendCodeRefused, QString::number(code)), DialogType::Error, mbOK);
        return;
    }
    addFriendCode(code);
    m_dispatcher.raise(TMessagesDispatcher::kAddFriend);
    // The typed text serves as the caption until RefreshFriends reads the stored friends and can
    // show a nickname.
    addEntry(text, code, FriendPictures::Unconfirmed);
}

void FriendsTab::TBXItemDeleteFriend()
{
    const QList<int32_t> codes = selectedFriendCodes();
    if (codes.isEmpty())
        return;
    // Asked as for deleting films, with a setting of its own.
    if (!RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFriend)) {
        const MessageAnswer answer =
            ShowMsgWithCheck(Txt(TextId::TxtDeleteFriends), QString(), Txt(TextId::TxtDontShowAgain),
                             DialogType::Information, mbYes | mbNo);
        if (answer.result != mrYes)
            return;
        if (answer.checked)
            WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFriend, 1, rtDWord);
    }
    markFriendsDeleted(codes);
    {
        const QSignalBlocker quiet(ListViewFriends);
        for (int row = ListViewFriends->count() - 1; row >= 0; --row) {
            if (ListViewFriends->item(row)->isSelected())
                delete ListViewFriends->takeItem(row);
        }
        ListViewFriends->item(0)->setSelected(true);
        ListViewFriends->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    }
    m_dispatcher.raise(TMessagesDispatcher::kDeleteFriend);
    // The all-friends view shows confirmed friends only: the deleted friends' films leave it.
    ListViewFriendsClick(false);
}

void FriendsTab::TabSheet2Show()
{
    if (GetVarInt(QStringLiteral("UseInternet")) == 0 || accountMovedAway())
        ShowAccountCreationControls(true);
}

// The docks, the grid side and Panel1 must change together, as Panel1 takes the place of the other
// three.
void FriendsTab::ShowAccountCreationControls(bool show)
{
    TBXDockableSerchFriends->setVisible(!show);
    TBXDockableFriendList->setVisible(!show);
    m_friendsClient->setVisible(!show);
    Panel1->setVisible(show);
}

// The wizard is optional, and calling an empty std::function would throw, so it is tested first.
// If the wizard returns false, the account panel stays.
void FriendsTab::BitBtn3Click()
{
    if (m_wizard && m_wizard())
        ShowAccountCreationControls(false);
}
