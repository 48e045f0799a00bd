#include "FriendRequests.h"

#include "core/MessageDialogs.h"
#include "core/ReplaceableTexts.h"
#include "store/CatalogueDatabase.h"
#include "store/ContactListOperations.h"

namespace {

bool questionShown = false;

// The file and write serial of the last read that found no request: until a write, every read
// finds none.
struct NoRequests {
    QString file;
    quint64 writeSerial = 0;
    bool known = false;
} noRequests;

std::function<void()>& friendsRefresher()
{
    static std::function<void()> refresher;
    return refresher;
}

class QuestionMark {
public:
    QuestionMark() { questionShown = true; }
    // Clearing in the destructor also covers an exception from the question; a flag left set would
    // silence all later requests.
    ~QuestionMark() { questionShown = false; }
    QuestionMark(const QuestionMark&) = delete;
    QuestionMark& operator=(const QuestionMark&) = delete;
};

} // namespace

bool friendRequestQuestionShown()
{
    return questionShown;
}

void setFriendsRefresher(std::function<void()> refresher)
{
    friendsRefresher() = std::move(refresher);
}

void AskUserAddNewFriend()
{
    if (questionShown)
        return;
    const QString file = catalogue().currentFile;
    const quint64 serial = catalogue().writeSerial();
    QList<TFriend> requests;
    if (!noRequests.known || noRequests.file != file || noRequests.writeSerial != serial) {
        requests = ReadFriendRequests();
        if (requests.isEmpty())
            noRequests = {file, serial, true};
    }
    for (const TFriend& request : requests) {
        int answer = mrNone;
        {
            QuestionMark mark;
            answer = ShowMsg(
                formatText(Txt(TextId::TxtFriendRequest), {QString::number(request.code), request.nickName}),
                DialogType::Confirmation, mbYes | mbNo);
        }
        // While the question was open another catalogue may have been opened, or none.
        if (!catalogue().database.connected() || catalogue().currentFile != file)
            return;
        // A change made meanwhile (the user added or deleted the code) is kept.
        MoveFriendState(request.code, FriendState::kRequested,
                        answer == mrYes ? FriendState::kAdditionPending : FriendState::kDeletionPending);
    }
    if (friendsRefresher())
        friendsRefresher()();
}
