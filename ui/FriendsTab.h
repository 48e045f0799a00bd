#pragma once

#include "FilmListBinding.h"

#include <QObject>
#include <QString>

#include <functional>

class FilmGrid;
class Language;
class QAction;
class QDockWidget;
class QLabel;
class QListWidget;
class QMainWindow;
class QPushButton;
class QToolBar;
class QWidget;
class TMessagesDispatcher;

// The friends tab: the friends list with its toolbar, the read-only grid of the selected
// friends' films with its two message bands, and the account creation panel shown while the
// user has no account.
class FriendsTab : public QObject {
    Q_OBJECT

public:
    // Fills `client` (the tab's client area) and docks the friends panels into `tab`.
    FriendsTab(QMainWindow& tab, QWidget& client, TMessagesDispatcher& dispatcher, QObject* parent = nullptr);
    ~FriendsTab() override;

    // Runs the registration wizard modally; true when it closed with OK.
    void setRegistrationWizard(std::function<bool()> wizard) { m_wizard = std::move(wizard); }

    // Fills the combo box columns from the code tables.
    void PrepereNextGridExecute();
    // The tab's texts in the language: [FriendsList], [regWelcome] through the table of texts,
    // [SearchPanel] 1 for its search panel and the grid's [Headers].
    void applyTexts(const Language& language);

    void RefreshFriends();
    // The same, unless nothing was written to the catalogue since the last refresh read it:
    // what the exchange's ticks and replies call.
    void RefreshFriendsIfChanged();
    void RefreshFriendsGrid(bool clear);
    void ShowAccountCreationControls(bool show);
    void TBXItemAddFriend();
    void TBXItemDeleteFriend();
    // `fromUser`: a click, which clears the grid first; else the grid is merged in place.
    void ListViewFriendsClick(bool fromUser);
    void TabSheet2Show();
    void BitBtn3Click();

    QListWidget* ListViewFriends = nullptr;
    QDockWidget* TBXDockableFriendList = nullptr;
    QDockWidget* TBXDockableSerchFriends = nullptr;
    QToolBar* TBXToolbar5 = nullptr;
    QAction* TBXItem24 = nullptr; // Add
    QAction* TBXItem23 = nullptr; // Delete
    FilmGrid* NextGrid2 = nullptr;
    QLabel* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QLabel* Label5 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    FilmListBinding& films() { return *m_films; }

private:
    void addEntry(const QString& caption, int code, int image);
    // "You have no friends yet" stands exactly while the list has no friend's entry.
    void showNoFriendsNotice();
    // The codes of the selected entries in list order; empty when the all-friends entry is
    // among them or nothing is selected.
    QList<int32_t> selectedFriendCodes() const;

    QMainWindow& m_tab;
    QWidget* m_friendsClient = nullptr;
    TMessagesDispatcher& m_dispatcher;
    std::unique_ptr<FilmListBinding> m_films;
    std::function<bool()> m_wizard;
    // The catalogue file and its write serial as the last refresh found them.
    QString m_refreshedFile;
    quint64 m_refreshedSerial = 0;
    bool m_refreshed = false;
};
