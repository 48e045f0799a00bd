#include "FolderTree.h"

#include "FilmGrid.h"
#include "FolderPictures.h"
#include "OwnMoviesColumns.h"
#include "OwnMoviesGrid.h"
#include "core/HandlerGuard.h"
#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "core/SettingKeys.h"
#include "lang/Language.h"
#include "store/FilmOperations.h"
#include "store/FolderOperations.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The tree widget with the panel's mouse and drop handling.
class FolderTreeView final : public QTreeWidget {
public:
    FolderTreeView(FolderTree& owner, QWidget* parent)
        : QTreeWidget(parent)
        , m_owner(owner)
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The base handler goes first, so that the panel's click handler runs after the view has
        // finished its own work on the selection.
        QTreeWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton)
            m_owner.TreeViewFoldersClick();
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!m_owner.acceptsDrag(event->mimeData(), event->source())) {
            event->ignore();
            return;
        }
        // The base handler is not called here, so the state it would set for an accepted drag is
        // set by hand.
        setState(DraggingState);
        event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        // The view scrolls near its edges; whether to accept is ours.
        QTreeWidget::dragMoveEvent(event);
        // Decided after the base call, because that call sets the event's acceptance by its own
        // rules.
        if (m_owner.acceptsDrag(event->mimeData(), event->source()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        // The base handler is left out, as it would try to insert the dropped data into the tree's
        // model. Its tidying up is therefore done here, before the check, so that a refused drop
        // also ends the scrolling and the dragging state.
        stopAutoScroll();
        setState(NoState);
        if (!m_owner.acceptsDrag(event->mimeData(), event->source())) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        m_owner.TreeViewFoldersDragDrop(event->position().toPoint());
    }

private:
    FolderTree& m_owner;
};

// The node must already be in a tree: an item without a view ignores setExpanded.
void expandAllBelow(QTreeWidgetItem* node)
{
    node->setExpanded(true);
    for (int i = 0; i < node->childCount(); ++i)
        expandAllBelow(node->child(i));
}

} // namespace

// Builds the icons first, since the menu takes them by kind, and installs the grid's filter last,
// when the tree it reads exists.
FolderTree::FolderTree(OwnMoviesGrid& own, QWidget* parent)
    : QWidget(parent)
    , m_own(own)
    , m_ownAlive(&own)
{
    for (const QPixmap& picture : FolderPictures::folders()) {
        // The selected node shows its picture as it is, not tinted.
        QIcon icon(picture);
        icon.addPixmap(picture, QIcon::Selected);
        m_icons << icon;
    }
    const QList<QPixmap>& toolbarPictures = FolderPictures::toolbar();

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("TBXToolbar4"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setMinimumHeight(35);

    m_addMenu = new QMenu(this);
    // The seven kinds, tags 1 to 7 in this order.
    const QString kindItems[] = {u"TBXItem17"_qs, u"TBXItem16"_qs, u"TBXItem15"_qs, u"TBXItem14"_qs,
                                 u"TBXItem9"_qs,  u"TBXItem10"_qs, u"TBXItem13"_qs};
    // Starts at 1 because kind 0, the plain folder, belongs to the button itself. The kind indexes
    // m_icons directly but kindItems and m_kindActions by one less: kind 7 is entry 6.
    for (int kind = 1; kind < kKinds; ++kind) {
        QAction* item = m_addMenu->addAction(m_icons[kind], QString());
        item->setObjectName(kindItems[kind - 1]);
        item->setData(kind);
        connect(item, &QAction::triggered, this, [this, kind] { TBSubmenuItemAddFolderClick(kind); });
        m_kindActions << item;
    }
    m_addButton = new QToolButton(m_toolbar);
    m_addButton->setObjectName(QStringLiteral("TBSubmenuItemAddFolder"));
    m_addButton->setText(QStringLiteral("Добавить"));
    m_addButton->setIcon(QIcon(toolbarPictures[0]));
    m_addButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Splits the button: its main part adds a plain folder at once, and just the arrow opens the
    // menu of kinds.
    m_addButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_addButton->setAutoRaise(true);
    m_addButton->setMenu(m_addMenu);
    connect(m_addButton, &QToolButton::clicked, this, [this] { TBSubmenuItemAddFolderClick(0); });
    m_toolbar->addWidget(m_addButton);

    m_deleteAction = m_toolbar->addAction(QIcon(toolbarPictures[2]), QStringLiteral("Удалить"));
    m_deleteAction->setObjectName(QStringLiteral("TBXItemDeleteFolder"));
    connect(m_deleteAction, &QAction::triggered, this, &FolderTree::TBXItemDeleteFolderClick);

    m_tree = new FolderTreeView(*this, this);
    m_tree->setObjectName(QStringLiteral("TreeViewFolders"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setIndentation(19);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setDropIndicatorShown(false);
    m_tree->setAcceptDrops(true);
    // In a scrolling view the drag events arrive at the viewport, so it has to accept drops too.
    m_tree->viewport()->setAcceptDrops(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_tree, 1);

    // The grid holds a function that points back to this panel; the destructor must take it away
    // again.
    m_own.setFolderFilter([this] { return folderFilter(); });
}

FolderTree::~FolderTree()
{
    // The pointer turns null when the grid is destroyed first, and the reference m_own must not be
    // used then.
    if (m_ownAlive)
        m_own.setFolderFilter({});
}

QAction* FolderTree::addKindAction(int kind) const
{
    return kind >= 1 && kind < kKinds ? m_kindActions[kind - 1] : nullptr;
}

int32_t FolderTree::folderOf(const QTreeWidgetItem* node)
{
    // A null node gives 0 like the root, so callers that must tell the two apart check the node
    // first.
    return node ? node->data(0, FolderRole).toInt() : 0;
}

QTreeWidgetItem* FolderTree::selectedNode() const
{
    // Asks for the selection and not for the current item, because a view can have a current item
    // that is not selected.
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

int32_t FolderTree::folderFilter() const
{
    return folderOf(selectedNode());
}

QTreeWidgetItem* FolderTree::makeNode(const QString& text, int picture, int32_t folder) const
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, FolderRole, folder);
    node->setData(0, PictureRole, picture);
    // A picture number outside the list is still stored in the node, which then has no icon. The
    // caller owns the node until it is added to a parent or the tree.
    if (picture >= 0 && picture < m_icons.size())
        node->setIcon(0, m_icons[picture]);
    return node;
}

std::optional<QString> FolderTree::askName(const QString& caption, const QString& prompt,
                                           const QString& initial)
{
    if (m_askName)
        return m_askName(caption, prompt, initial);
    QInputDialog dialog(this);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    // The editor stops at the column's length, so that no name reaches the catalogue too long.
    if (auto* edit = dialog.findChild<QLineEdit*>())
        edit->setMaxLength(kFolderNameMaxLength);
    dialog.setTextValue(initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void FolderTree::applyTexts(const Language& language)
{
    // [Folders] 2, 3
    m_addButton->setText(language.text(u"Folders", 2, u"Добавить"_qs));
    m_deleteAction->setText(language.text(u"Folders", 3, u"Удалить"_qs));
    // Before the first rebuild there is no root yet; rebuild then fetches the caption itself.
    if (QTreeWidgetItem* root = m_tree->topLevelItem(0); root && folderOf(root) == 0)
        root->setText(0, Txt(TextId::TxtRootFolder));
}

void FolderTree::RefreshTree()
{
    guarded([this] { rebuild(); });
}

void FolderTree::rebuild()
{
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    // Filled while detached, so that the view takes the whole tree in one insertion; the
    // nodes read before a failure are shown all the same.
    QTreeWidgetItem* root = makeNode(Txt(TextId::TxtRootFolder), 0, 0);
    const auto show = [this, root] {
        m_tree->addTopLevelItem(root);
        m_tree->expandAll();
        m_tree->setUpdatesEnabled(true);
    };
    try {
        BuildTree(root);
    } catch (...) {
        show();
        throw;
    }
    show();
    m_own.LoadGrid();
}

void FolderTree::selectRoot()
{
    if (QTreeWidgetItem* root = m_tree->topLevelItem(0))
        m_tree->setCurrentItem(root);
}

void FolderTree::BuildTree(QTreeWidgetItem* node)
{
    // The whole level is read before recursing: the recursion reuses the shared query.
    const QList<TFolder> level = ReadFolderLevel(folderOf(node));
    for (const TFolder& folder : level) {
        QTreeWidgetItem* child = makeNode(folder.name, folder.imageId, folder.folderId);
        // Attached before its own level is read, so that a failure deeper down leaves the child in
        // the tree and owned by its parent.
        node->addChild(child);
        BuildTree(child);
    }
}

void FolderTree::TBSubmenuItemAddFolderClick(int kind)
{
    guarded([this, kind] {
        QTreeWidgetItem* selected = selectedNode();
        if (!selected)
            return;
        const std::optional<QString> entered =
            askName(Txt(TextId::TxtAddFolderCaption), Txt(TextId::TxtFolderNamePrompt),
                    Txt(TextId::TxtNewFolderName));
        if (!entered)
            return;
        const QString& name = *entered;
        // With the root selected this is the root node itself, whose folder id 0 is passed to
        // InsertFolder as the parent.
        QTreeWidgetItem* parent = folderOf(selected) != 0 ? selected : m_tree->topLevelItem(0);
        // The node appears with folder 0 and gets its real id once the row is inserted. Until then
        // it must not be taken for a finished folder.
        QTreeWidgetItem* node = makeNode(name, kind, 0);
        parent->addChild(node);
        // Opens the whole branch below the parent, including parts the user had collapsed.
        expandAllBelow(parent);
        try {
            node->setData(0, FolderRole, InsertFolder(name, folderOf(parent), static_cast<int16_t>(kind)));
        } catch (...) {
            // A node without a row would pass for the root.
            delete node;
            throw;
        }
    });
}

void FolderTree::TBXItemDeleteFolderClick()
{
    guarded([this] {
        QTreeWidgetItem* selected = selectedNode();
        if (!selected || folderOf(selected) == 0)
            return;
        // Just the presence of the value counts, not its content: once it exists, folders are
        // deleted without a question.
        if (!RegValueExists(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFolder)) {
            const MessageAnswer answer =
                ShowMsgWithCheck(Txt(TextId::TxtDeleteFolder), QString(), Txt(TextId::TxtDontShowAgain),
                                 DialogType::Information, mbYes | mbNo);
            if (answer.result != mrYes)
                return;
            // Reached only after Yes, so ticking the box and answering No leaves the question in
            // place for next time.
            if (answer.checked)
                WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::AskDeleteFolder, 1, rtDWord);
        }
        // Rows go before the node, because DelteFolder walks the node's children to find them. If
        // it raises, the node and its branch stay in the tree.
        DelteFolder(selected);
        // Deleting the item removes it and its children from the widget, so the refresh below no
        // longer finds this folder selected.
        delete selected;
        m_own.RefreshGrid(0, true, true);
    });
}

void FolderTree::DelteFolder(QTreeWidgetItem* node)
{
    // For A holding B holding C the rows go in the order C, B, A. Stopping halfway thus leaves no
    // folder whose parent is already gone.
    for (int i = 0; i < node->childCount(); ++i)
        DelteFolder(node->child(i));
    DeleteFolderRow(folderOf(node));
}

void FolderTree::TreeViewFoldersClick()
{
    guarded([this] { m_own.RefreshGrid(0, true, true); });
}

bool FolderTree::acceptsDrag(const QMimeData* data, const QObject* source) const
{
    if (!data || !data->hasFormat(FilmGrid::dragMimeType()))
        return false;
    // The grid may start the drag from one of its inner widgets.
    for (const QObject* o = source; o; o = o->parent()) {
        if (o == &m_own.grid())
            return true;
    }
    return false;
}

void FolderTree::TreeViewFoldersDragDrop(const QPoint& position)
{
    guarded([this, position] {
        QTreeWidgetItem* node = m_tree->itemAt(position);
        if (!node)
            return;
        // The root is a valid target too and passes 0 on as the folder.
        const int32_t folder = folderOf(node);
        FilmGrid& grid = m_own.grid();
        // The grid is refreshed after the loop and not within it, so the row numbers taken from
        // the selection keep pointing at the same films. An error ends the loop: later rows are
        // not filed and the refresh is skipped.
        for (int row : grid.selectedRows())
            FileCopyInFolder(grid.cellInt(OwnColumn::NxNumberBaseId, row), folder);
        m_own.RefreshGrid(0, true, false);
    });
}
