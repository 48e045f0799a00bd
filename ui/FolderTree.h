#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class Language;
class OwnMoviesGrid;
class QAction;
class QMenu;
class QMimeData;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The longest folder name the catalogue holds.
inline constexpr int kFolderNameMaxLength = 900;

// The folders panel of the own movies tab: a toolbar that adds and deletes folders and the
// tree of folders. Selecting a folder restricts the own movies grid to the films filed
// directly in it; dropping the grid's rows onto a folder files them there.
class FolderTree : public QWidget {
    Q_OBJECT

public:
    // Asks for a folder name: caption, prompt and initial text; nullopt when cancelled.
    using NameAsker = std::function<std::optional<QString>(const QString& caption, const QString& prompt,
                                                           const QString& initial)>;

    // Each node's FOLDER_ID (0 for the root) and picture index, in column 0.
    static constexpr int FolderRole = Qt::UserRole;
    static constexpr int PictureRole = Qt::UserRole + 1;
    static constexpr int kKinds = 8;

    // Installs the folder filter on the grid.
    explicit FolderTree(OwnMoviesGrid& own, QWidget* parent = nullptr);
    ~FolderTree() override;

    QTreeWidget* tree() const { return m_tree; }
    QToolBar* toolbar() const { return m_toolbar; }
    QToolButton* addButton() const { return m_addButton; }
    // The sub-menu's item that adds a folder of the kind, 1 to 7.
    QAction* addKindAction(int kind) const;
    QAction* deleteAction() const { return m_deleteAction; }

    // The toolbar's captions in the language ([Folders] 2 and 3) and the root node's caption
    // from the table of texts.
    void applyTexts(const Language& language);

    // Replaces the input dialog, for tests.
    void setNameAsker(NameAsker asker) { m_askName = std::move(asker); }

    // The selected node's folder; 0 for the root or when nothing is selected.
    int32_t folderFilter() const;
    static int32_t folderOf(const QTreeWidgetItem* node);

    // Rebuilds the tree from the catalogue, expanded and with nothing selected, and refreshes
    // the grid. Errors are shown.
    void RefreshTree();
    // The same, raising CatalogueError instead: the nodes read before a failure stay and the
    // grid is not refreshed.
    void rebuild();
    // Selects the root node, so that adding makes a top-level folder; nothing without a tree.
    void selectRoot();
    // Adds the sub-folders of the node's folder below it, recursively. Raises CatalogueError;
    // the nodes added so far stay.
    void BuildTree(QTreeWidgetItem* node);
    // Adds a folder of the kind (its picture) under the selected folder, or at the top level
    // when the root is selected.
    void TBSubmenuItemAddFolderClick(int kind);
    // Deletes the selected folder and everything below it, after a question the user may
    // suppress.
    void TBXItemDeleteFolderClick();
    // Deletes the rows of the node's folder and of all folders below it, deepest first.
    // Raises CatalogueError; the folders deleted before stay deleted.
    void DelteFolder(QTreeWidgetItem* node);
    // A click on the tree: refreshes the grid for the selected node.
    void TreeViewFoldersClick();

    // Whether a drag is the own grid's rows: the grid's type of data, started by the grid.
    bool acceptsDrag(const QMimeData* data, const QObject* source) const;
    // Files the grid's selected rows into the folder under a point of the tree's viewport
    // and refreshes the grid; nothing when no node is there.
    void TreeViewFoldersDragDrop(const QPoint& position);

private:
    QTreeWidgetItem* selectedNode() const;
    QTreeWidgetItem* makeNode(const QString& text, int picture, int32_t folder) const;
    std::optional<QString> askName(const QString& caption, const QString& prompt, const QString& initial);

    OwnMoviesGrid& m_own;
    QPointer<QObject> m_ownAlive;
    QToolBar* m_toolbar = nullptr;
    QToolButton* m_addButton = nullptr;
    QMenu* m_addMenu = nullptr;
    QList<QAction*> m_kindActions;
    QAction* m_deleteAction = nullptr;
    QTreeWidget* m_tree = nullptr;
    QList<QIcon> m_icons;
    NameAsker m_askName;
};
