#pragma once

#include "core/MessageDialogs.h"

#include <QList>

#include <deque>
#include <functional>

// Answers message dialogs from a queue set in advance and records what was shown.
// With the queue empty it answers OK, or No when OK is not offered.
class RecordingPresenter final : public MessagePresenter {
public:
    RecordingPresenter() { m_previous = setMessagePresenter(this); }
    ~RecordingPresenter() override { setMessagePresenter(m_previous); }

    void answerNext(int result, bool checked = false) { m_answers.push_back({result, checked}); }
    const QList<MessageRequest>& shown() const { return m_shown; }
    void clear() { m_shown.clear(); }
    // Called as each box is presented, while the program waits on it.
    std::function<void(const MessageRequest&)> onPresent;

    MessageAnswer present(const MessageRequest& request) override
    {
        m_shown.append(request);
        if (onPresent)
            onPresent(request);
        if (!m_answers.empty()) {
            const MessageAnswer answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return {(request.buttons & mbOK) ? mrOk : mrNo, false};
    }

private:
    MessagePresenter* m_previous = nullptr;
    std::deque<MessageAnswer> m_answers;
    QList<MessageRequest> m_shown;
};
