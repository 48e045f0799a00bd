// The program's main window, offscreen, driven by commands on stdin, one per line, each
// answered with one line on stdout ("ok ..." or "error ..."; lists tab-separated). Fields of a
// command are split at tabs when the line holds one, else at blanks. HOME (set by the caller)
// decides where the catalogue, the settings and the log live. The end of the input quits.
//
//   server HOST:PORT              File > Catalogue Server, the address typed in
//   save-as PATH | open PATH      File > Save As | File > Open, the file name typed into the
//                                 dialog; answers the catalogue file open afterwards
//   register NICK PASSWORD EMAIL  the registration wizard's new account; answers the code
//   login CODE PASSWORD           the wizard's existing-account page
//   add CODE                      the friends toolbar's Add, the code typed in
//   answer yes|no                 how the next Yes/No box (a friend request) is answered; one
//                                 not answered in advance gets No
//   film TITLE [hidden]           a film of the user's own; hidden: seen by no friend
//   rename OLD NEW | delete TITLE the user's own films
//   sync SECONDS [failing]        the exchange timers run, shortened, until the periodic
//                                 fetches came round three times and the scheduler is idle
//                                 (without an account the account's kinds stay pending);
//                                 failing: work that fails may stay pending, and a round also
//                                 counts once each kind pending at its start was tried
//   polls COUNT                   the exchange timers run at the pace REELBOOK_TEST_TIMERS
//                                 sets (Timer2 at its own 500 ms) until Timer4 fired COUNT
//                                 times and the friends' films it asked for are in
//   friends                       CODE=STATE of each friend, by code
//   friend-films                  OWNER:TITLE of each friend's present copy
//   boxes                         TYPE:TEXT of each message box shown since the last call
//   setting NAME | var NAME       a settings value | a stored variable of the catalogue
//   log                           the program log's lines written since the last call
//   quit

#include "app/GuardedApplication.h"
#include "app/MainWindowLayout.h"
#include "app/ProgramLog.h"
#include "app/TMainForm.h"
#include "app/TestTimerIntervals.h"
#include "core/HandlerGuard.h"
#include "core/MessageDialogs.h"
#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "exchange/TMessagesDispatcher.h"
#include "store/CatalogueDatabase.h"
#include "store/ContactListOperations.h"
#include "store/FilmList.h"
#include "store/FilmOperations.h"
#include "store/ServerAddress.h"
#include "store/StoredVariables.h"
#include "tests/support/KeyboardInput.h"
#include "ui/FriendsTab.h"
#include "ui/OwnMoviesGrid.h"
#include "ui/TRegistrationWizard.h"

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace {

void reply(const QString& line)
{
    // Tabs separate a list's items; anything else that could end or forge the line is escaped.
    QStringList fields = line.split(u'\t');
    for (QString& field : fields)
        field = logLineText(field);
    const QByteArray bytes = fields.join(u'\t').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Runs the event loop until `condition` holds; false when the time ran out first.
template <typename Condition> bool waitUntil(Condition condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

QString dialogTypeName(DialogType type)
{
    switch (type) {
    case DialogType::Warning:
        return QStringLiteral("warning");
    case DialogType::Error:
        return QStringLiteral("error");
    case DialogType::Information:
        return QStringLiteral("information");
    case DialogType::Confirmation:
        return QStringLiteral("confirmation");
    case DialogType::Custom:
        break;
    }
    return QStringLiteral("custom");
}

// Answers every box: a Yes/No question with the answer given in advance (No when none was),
// any other box with its OK, else its first button. Each box is kept for `boxes`.
class AnsweringPresenter final : public MessagePresenter {
public:
    MessageAnswer present(const MessageRequest& request) override
    {
        const QString line = dialogTypeName(request.type) + u':' + request.text;
        m_shown.append(line);
        ++m_count;
        std::fprintf(stderr, "box %s\n", qUtf8Printable(logLineText(line)));
        if ((request.buttons & (mbYes | mbNo)) == (mbYes | mbNo)) {
            if (m_answers.empty())
                return {mrNo, false};
            const bool yes = m_answers.front();
            m_answers.pop_front();
            return {yes ? mrYes : mrNo, false};
        }
        if (request.buttons & mbOK)
            return {mrOk, false};
        for (const auto& [button, result] : {std::pair{mbYes, mrYes},
                                             {mbNo, mrNo},
                                             {mbCancel, mrCancel},
                                             {mbAbort, mrAbort},
                                             {mbRetry, mrRetry},
                                             {mbIgnore, mrIgnore}})
            if (request.buttons & button)
                return {result, false};
        return {mrNone, false};
    }

    void answerNext(bool yes) { m_answers.push_back(yes); }
    // Boxes shown since the last call.
    QStringList take() { return std::exchange(m_shown, {}); }
    int count() const { return m_count; }

private:
    std::deque<bool> m_answers;
    QStringList m_shown;
    int m_count = 0;
};

class CommandError : public std::runtime_error {
public:
    explicit CommandError(const QString& text)
        : std::runtime_error(text.toStdString())
    {
    }
};

class Client {
public:
    Client(TMainForm& form, TMessagesDispatcher& dispatcher, AnsweringPresenter& presenter)
        : m_form(form)
        , m_dispatcher(dispatcher)
        , m_presenter(presenter)
    {
        // Outside `sync` the exchanges stand still, so that each command sees a settled state.
        m_form.timers().pause();
        QFile log(ownLogPath());
        m_logOffset = log.exists() ? log.size() : 0;
    }

    void take(const QString& line)
    {
        if (m_quitting)
            return;
        m_queue.push_back(line);
        if (m_running)
            return;
        m_running = true;
        while (!m_queue.empty()) {
            const QString next = m_queue.front();
            m_queue.pop_front();
            run(next);
            if (m_quitting)
                break;
        }
        m_running = false;
    }

private:
    void run(const QString& line)
    {
        QStringList args = line.contains(u'\t') ? line.split(u'\t') : line.split(u' ', Qt::SkipEmptyParts);
        for (QString& arg : args)
            arg = arg.trimmed();
        if (args.isEmpty())
            return;
        const QString command = args.takeFirst();
        try {
            reply(u"ok"_qs + prefixed(execute(command, args)));
        } catch (const CommandError& error) {
            reply(u"error "_qs + QString::fromStdString(error.what()));
        } catch (const std::exception& error) {
            reply(u"error "_qs + command + u": "_qs + QString::fromUtf8(error.what()));
        }
    }

    static QString prefixed(const QString& text) { return text.isEmpty() ? text : u' ' + text; }

    static void need(const QStringList& args, qsizetype from, qsizetype to, const char* usage)
    {
        if (args.size() < from || args.size() > to)
            throw CommandError(u"usage: "_qs + QString::fromLatin1(usage));
    }

    QString execute(const QString& command, const QStringList& args)
    {
        if (command == u"server") {
            need(args, 1, 1, "server HOST:PORT");
            return serverAddress(args[0]);
        }
        if (command == u"save-as" || command == u"open") {
            need(args, 1, 1, "save-as PATH | open PATH");
            return fileCommand(command == u"open" ? m_form.layout().FileOpen : m_form.layout().FileSaveAs,
                               args[0]);
        }
        if (command == u"register") {
            need(args, 2, 3, "register NICK PASSWORD [EMAIL]");
            return registerAccount(args[0], args[1], args.value(2));
        }
        if (command == u"login") {
            need(args, 2, 2, "login CODE PASSWORD");
            return login(args[0], args[1]);
        }
        if (command == u"add") {
            need(args, 1, 1, "add CODE");
            return addFriend(args[0]);
        }
        if (command == u"answer") {
            need(args, 1, 1, "answer yes|no");
            if (args[0] != u"yes" && args[0] != u"no")
                throw CommandError(u"usage: answer yes|no"_qs);
            m_presenter.answerNext(args[0] == u"yes");
            return {};
        }
        if (command == u"film") {
            need(args, 1, 2, "film TITLE [hidden]");
            if (args.size() == 2 && args[1] != u"hidden")
                throw CommandError(u"usage: film TITLE [hidden]"_qs);
            return addFilm(args[0], args.size() == 2);
        }
        if (command == u"rename") {
            need(args, 2, 2, "rename OLD NEW");
            return renameFilm(args[0], args[1]);
        }
        if (command == u"delete") {
            need(args, 1, 1, "delete TITLE");
            MarkFilmDeleted(ownFilm(args[0]).propertiesId);
            refreshOwnFilms();
            return {};
        }
        if (command == u"sync") {
            need(args, 1, 2, "sync SECONDS [failing]");
            if (args.size() == 2 && args[1] != u"failing")
                throw CommandError(u"usage: sync SECONDS [failing]"_qs);
            return sync(args[0].toDouble(), args.size() == 2);
        }
        if (command == u"polls") {
            need(args, 1, 1, "polls COUNT");
            return polls(args[0].toInt());
        }
        if (command == u"friends")
            return friends();
        if (command == u"friend-films")
            return friendFilms();
        if (command == u"boxes")
            return m_presenter.take().join(u'\t');
        if (command == u"tls") {
            need(args, 1, 1, "tls on|off");
            if (args[0] != u"on" && args[0] != u"off")
                throw CommandError(u"usage: tls on|off"_qs);
            WriteRegValue(HKEY_CURRENT_USER, kProgramKey, SettingKeys::ServerTls, args[0] == u"on" ? 1 : 0,
                          rtDWord);
            return {};
        }
        if (command == u"setting") {
            need(args, 1, 1, "setting NAME");
            return ReadRegValue(HKEY_CURRENT_USER, kProgramKey, args[0]).toText();
        }
        if (command == u"var") {
            need(args, 1, 1, "var NAME");
            return GetVar(args[0]);
        }
        if (command == u"log")
            return newLogLines().join(u'\t');
        if (command == u"quit") {
            m_quitting = true;
            m_form.close();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return {};
        }
        throw CommandError(u"unknown command "_qs + command);
    }

    // Runs `open`, which shows a modal dialog, and `drive` on that dialog once it is up and has
    // the keyboard. A dialog that comes up after `drive` (the same one asked again) is
    // cancelled and makes the command fail.
    void withDialog(const std::function<void()>& open, const std::function<void(QDialog&)>& drive)
    {
        QString failure;
        bool driven = false;
        QTimer::singleShot(0, qApp, [&] {
            QPointer<QDialog> dialog;
            if (!waitUntil(
                    [&] {
                        dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                        return dialog != nullptr;
                    },
                    10000)) {
                failure = u"no dialog came up"_qs;
            } else {
                dialog->activateWindow();
                waitUntil(
                    [&] {
                        return dialog && QApplication::focusWidget() &&
                               dialog->isAncestorOf(QApplication::focusWidget());
                    },
                    5000);
                try {
                    drive(*dialog);
                } catch (const std::exception& error) {
                    failure = QString::fromUtf8(error.what());
                    if (dialog)
                        dialog->reject();
                }
            }
            driven = true;
        });
        QTimer again;
        again.setInterval(50);
        QObject::connect(&again, &QTimer::timeout, qApp, [&] {
            if (!driven)
                return;
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                if (failure.isEmpty())
                    failure = u"the dialog was shown again"_qs;
                dialog->reject();
            }
        });
        again.start();
        open();
        // The driver refers to this frame: it must have ended before the frame does.
        waitUntil([&] { return driven; }, 600000);
        again.stop();
        if (!failure.isEmpty())
            throw CommandError(failure);
    }

    static void focusOn(QWidget* widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        if (!waitUntil([&] { return QApplication::focusWidget() == widget; }, 5000))
            throw CommandError(u"no focus on "_qs + widget->objectName());
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        if (!KeyboardInput::sendKey(key, modifiers))
            throw CommandError(u"no widget has the focus"_qs);
    }
    // Replaces the focused line edit's text the way a user does: select all, type.
    static void retype(const QString& text)
    {
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
        KeyboardInput::type(text);
    }

    QString serverAddress(const QString& address)
    {
        withDialog([this] { m_form.layout().FileServer->trigger(); },
                   [&](QDialog&) {
                       retype(address);
                       press(Qt::Key_Return);
                   });
        return ServerAddress();
    }

    QString fileCommand(QAction* action, const QString& file)
    {
        withDialog([action] { action->trigger(); },
                   [&](QDialog& dialog) {
                       auto* name = dialog.findChild<QLineEdit*>(u"fileNameEdit"_qs);
                       if (!name)
                           throw CommandError(u"the dialog has no file name field"_qs);
                       focusOn(name);
                       retype(file);
                       press(Qt::Key_Return);
                   });
        return catalogue().currentFile;
    }

    static TRegistrationWizard& wizardOf(QDialog& dialog)
    {
        auto* wizard = qobject_cast<TRegistrationWizard*>(&dialog);
        if (!wizard)
            throw CommandError(u"the dialog is not the registration wizard"_qs);
        return *wizard;
    }

    QString registerAccount(const QString& nickname, const QString& password, const QString& email)
    {
        QString code;
        withDialog(
            [this] { guarded([this] { m_form.friendsTab().BitBtn3Click(); }); },
            [&](QDialog& dialog) {
                TRegistrationWizard& wizard = wizardOf(dialog);
                focusOn(wizard.CheckBox1);
                press(Qt::Key_Space);
                press(Qt::Key_Return);
                if (wizard.PageControl1->currentWidget() != wizard.TabSheet2)
                    throw CommandError(u"the account page did not come"_qs);
                focusOn(wizard.Edit1);
                KeyboardInput::type(nickname);
                focusOn(wizard.Edit2);
                KeyboardInput::type(password);
                focusOn(wizard.Edit3);
                KeyboardInput::type(email);
                const int boxes = m_presenter.count();
                press(Qt::Key_Return);
                QPointer<TRegistrationWizard> open(&wizard);
                waitUntil([&] { return !open || !open->isVisible() || open->Edit4->isVisible(); }, 30000);
                if (!open || !open->isVisible()) {
                    throw CommandError(m_presenter.count() > boxes ? u"refused"_qs : u"the wizard closed"_qs);
                }
                if (!open->Edit4->isVisible())
                    throw CommandError(u"no answer from the server"_qs);
                code = open->Edit4->text();
                focusOn(open->Button6);
                press(Qt::Key_Return);
                waitUntil([&] { return !open || !open->isVisible(); }, 5000);
            });
        return code;
    }

    QString login(const QString& code, const QString& password)
    {
        withDialog([this] { guarded([this] { m_form.friendsTab().BitBtn3Click(); }); },
                   [&](QDialog& dialog) {
                       TRegistrationWizard& wizard = wizardOf(dialog);
                       focusOn(wizard.RadioButton2);
                       press(Qt::Key_Space);
                       press(Qt::Key_Return);
                       if (wizard.PageControl1->currentWidget() != wizard.TabSheet4)
                           throw CommandError(u"the existing-account page did not come"_qs);
                       focusOn(wizard.Edit6);
                       retype(code);
                       focusOn(wizard.Edit5);
                       KeyboardInput::type(password);
                       const int boxes = m_presenter.count();
                       press(Qt::Key_Return);
                       QPointer<TRegistrationWizard> open(&wizard);
                       waitUntil([&] { return !open || !open->isVisible() || m_presenter.count() > boxes; },
                                 30000);
                       if (open && open->isVisible()) {
                           press(Qt::Key_Escape);
                           throw CommandError(m_presenter.count() > boxes ? u"refused"_qs
                                                                          : u"no answer from the server"_qs);
                       }
                   });
        return GetVar(u"login"_qs);
    }

    QString addFriend(const QString& code)
    {
        const int boxes = m_presenter.count();
        withDialog([this] { m_form.friendsTab().TBXItem24->trigger(); },
                   [&](QDialog&) {
                       KeyboardInput::type(code);
                       press(Qt::Key_Return);
                   });
        if (m_presenter.count() > boxes)
            throw CommandError(u"refused"_qs);
        const std::optional<int16_t> state = ReadFriendState(code.toInt());
        return state ? QString::number(*state) : u"none"_qs;
    }

    void refreshOwnFilms() { m_form.ownMovies().RefreshGrid(0, true, false); }

    static FilmListRow ownFilm(const QString& title)
    {
        for (const FilmListRow& row : readFilmList(0))
            if (row.name == title)
                return row;
        throw CommandError(u"no film "_qs + title);
    }

    QString addFilm(const QString& title, bool hidden)
    {
        TFilm film;
        film.name = title;
        TFilmProperties copy;
        copy.mediaCount = 1;
        copy.accessRights = hidden ? 2 : 0; // 2: hidden from everyone
        copy.dateAdded = platformNow();
        // As the grid's input row: a refused film is told in a box, and then not found.
        guarded([&] { InsertFilm(film, copy); });
        refreshOwnFilms();
        return QString::number(ownFilm(title).propertiesId);
    }

    QString renameFilm(const QString& oldTitle, const QString& newTitle)
    {
        const FilmListRow row = ownFilm(oldTitle);
        TFilm film;
        film.id = row.titleId;
        film.name = newTitle;
        film.seen = row.seen;
        film.rating = row.rating;
        TFilmProperties copy;
        copy.propertiesId = row.propertiesId;
        copy.titleId = row.titleId;
        copy.filmType = row.filmType;
        copy.marker = row.marker;
        copy.accessRights = row.accessRights;
        copy.quality = row.quality;
        copy.dateAdded = row.dateAdded;
        copy.mediaCount = row.mediaCount;
        if (!guarded([&] { UpdateFilm(film, copy); }))
            throw CommandError(u"not saved"_qs);
        refreshOwnFilms();
        return {};
    }

    bool schedulerIdle() const
    {
        if (m_dispatcher.busy())
            return false;
        for (int kind = 1; kind <= TMessagesDispatcher::kKinds; ++kind)
            if (m_dispatcher.pending(kind) != 0)
                return false;
        return true;
    }

    std::set<int> pendingKinds() const
    {
        std::set<int> kinds;
        for (int kind = 1; kind <= TMessagesDispatcher::kKinds; ++kind)
            if (m_dispatcher.pending(kind) != 0)
                kinds.insert(kind);
        return kinds;
    }

    // The timers at a fraction of their pace; done once the periodic fetches have come round a
    // few times and the scheduler has nothing left to do. A round counts only when its tick finds
    // the scheduler idle, so that each counted round's work is done before the next one starts,
    // however long a worker takes. With `failing`, a round counts too when no worker runs at its
    // tick and each kind that was pending at its start has had a worker end since; then the
    // work that failed is left pending.
    // On a loaded machine a round's work can outlast the shortened period, and then no tick
    // would find the scheduler idle: each tick that counts no round halves the pace (down to a
    // bound), each one that counts a round doubles it again (up to the shortened intervals).
    QString sync(double seconds, bool failing)
    {
        if (!(seconds > 0))
            throw CommandError(u"usage: sync SECONDS [failing]"_qs);
        ExchangeTimers& timers = m_form.timers();
        const auto pace = [&timers, this] {
            timers.Timer3.setInterval(40 * m_slowdown);
            timers.Timer4.setInterval(100 * m_slowdown);
        };
        timers.Timer2.setInterval(5);
        pace();
        int rounds = 0;
        bool wasIdle = false;  // as the scheduler's last tick left it
        std::set<int> untried; // kinds pending at the round's start whose worker has not ended since
        const auto watcher = QObject::connect(&timers.Timer2, &QTimer::timeout, qApp,
                                              [this, &wasIdle] { wasIdle = schedulerIdle(); });
        const auto tried = QObject::connect(&m_dispatcher, &TMessagesDispatcher::workerFinished, qApp,
                                            [&untried](int kind) { untried.erase(kind); });
        // After the timer's own slot: the kinds it raises belong to the round it starts.
        const auto counter = QObject::connect(&timers.Timer4, &QTimer::timeout, qApp, [&] {
            const int before = m_slowdown;
            if (wasIdle || (failing && untried.empty() && !m_dispatcher.busy())) {
                ++rounds;
                m_slowdown = std::max(m_slowdown / 2, 1);
            } else {
                m_slowdown = std::min(m_slowdown * 2, kMaxSlowdown);
            }
            if (m_slowdown != before)
                pace();
            wasIdle = false;
            untried = pendingKinds();
        });
        timers.resume();
        guarded([&] { timers.Timer4Timer(); });
        untried = pendingKinds();
        const bool done =
            waitUntil([&] { return rounds >= 3 && (failing || schedulerIdle()); }, int(seconds * 1000));
        timers.pause();
        QObject::disconnect(counter);
        QObject::disconnect(tried);
        QObject::disconnect(watcher);
        // Where the threads are while the scheduler is still at work, for the failure's reader.
        const QString stacks = !done && !failing ? ownStacks() : QString();
        // A worker still running finishes; nothing new starts until the next sync.
        waitUntil([&] { return !m_dispatcher.busy(); }, 30000);
        if (!done || (failing && !schedulerIdle())) {
            QStringList pending;
            for (const int kind : pendingKinds())
                pending << QString::number(kind);
            // What the scheduler was doing, and what the program logged, for the failure's reader.
            const auto seen = m_logOffset;
            const QStringList log = newLogLines();
            m_logOffset = seen; // still new for the next "log" command
            throw CommandError(u"still busy after "_qs + QString::number(seconds) + u" s ("_qs +
                               QString::number(rounds) + u" rounds; pending kinds: "_qs + pending.join(u',') +
                               u"; running: "_qs + m_dispatcher.stateText() + u"; log: "_qs +
                               log.mid(std::max<qsizetype>(log.size() - 20, 0)).join(u" // ") +
                               u"; stacks: "_qs + stacks + u")"_qs);
        }
        return {};
    }

    // The stacks of this process's threads, through gdb when it is there.
    static QString ownStacks()
    {
        const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
        if (gdb.isEmpty())
            return {};
        QProcess dump;
        dump.start(gdb, {QStringLiteral("-batch"), QStringLiteral("-p"),
                         QString::number(QCoreApplication::applicationPid()), QStringLiteral("-ex"),
                         QStringLiteral("thread apply all bt")});
        if (!dump.waitForFinished(60000))
            return {};
        // The threads and the frames in the program's own sources, on one line.
        QStringList frames;
        for (const QString& line : QString::fromLocal8Bit(dump.readAllStandardOutput()).split(u'\n')) {
            if (line.startsWith(u"Thread ") || (line.startsWith(u'#') && line.contains(u" at /")))
                frames << line.left(160).simplified();
        }
        return frames.join(u" | ");
    }

    QString polls(int count)
    {
        const std::optional<TestTimerIntervals> test = testTimerIntervals();
        if (!test || count < 1)
            throw CommandError(u"polls needs REELBOOK_TEST_TIMERS and a count"_qs);
        ExchangeTimers& timers = m_form.timers();
        timers.Timer2.setInterval(500);
        timers.Timer3.setInterval(test->timer3Ms);
        timers.Timer4.setInterval(test->timer4Ms);
        int fired = 0;
        // After the timer's own slot: the last poll's asks still run, no further poll starts.
        const auto counter = QObject::connect(&timers.Timer4, &QTimer::timeout, qApp, [&] {
            if (++fired >= count)
                timers.Timer4.stop();
        });
        timers.resume();
        const bool done = waitUntil(
            [&] {
                return fired >= count && !m_dispatcher.busy() &&
                       m_dispatcher.pending(TMessagesDispatcher::kFriendFilms) <= 0;
            },
            (count + 1) * test->timer4Ms + 60000);
        timers.pause();
        QObject::disconnect(counter);
        waitUntil([&] { return !m_dispatcher.busy(); }, 30000);
        if (!done)
            throw CommandError(u"the polls did not end"_qs);
        return {};
    }

    static QString friends()
    {
        std::map<int32_t, int16_t> states;
        for (int16_t state = 0; state <= 5; ++state)
            for (int32_t code : ReadFriendCodesInState(state))
                states[code] = state;
        QStringList out;
        for (const auto& [code, state] : states)
            out << QStringLiteral("%1=%2").arg(code).arg(state);
        return out.join(u' ');
    }

    static QString friendFilms()
    {
        QStringList out;
        for (int16_t state = 0; state <= 5; ++state)
            for (int32_t code : ReadFriendCodesInState(state))
                for (const FilmListRow& row : readFilmList(code))
                    out << QStringLiteral("%1:%2").arg(row.owner).arg(row.name);
        out.sort();
        return out.join(u'\t');
    }

    // This client's log alone: other clients write theirs beside their own catalogues.
    static QString ownLogPath() { return ProgramFolder() + QStringLiteral("log.txt"); }

    QStringList newLogLines()
    {
        QFile log(ownLogPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        if (log.size() < m_logOffset)
            m_logOffset = 0;
        log.seek(m_logOffset);
        const QByteArray bytes = log.readAll();
        const qsizetype end = bytes.lastIndexOf('\n') + 1;
        m_logOffset += end;
        QStringList lines = QString::fromUtf8(bytes.left(end)).split(u'\n', Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.trimmed();
        return lines;
    }

    TMainForm& m_form;
    TMessagesDispatcher& m_dispatcher;
    AnsweringPresenter& m_presenter;
    std::deque<QString> m_queue;
    bool m_running = false;
    bool m_quitting = false;
    qint64 m_logOffset = 0;
    static constexpr int kMaxSlowdown = 32;
    int m_slowdown = 1; // the shortened timers' intervals are this many times their shortest
};

void writeHandlerLog(const QString& text)
{
    try {
        WriteLog(text);
    } catch (...) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    }
}

Client* activeClient = nullptr;

int run(GuardedApplication& app)
{
    // The log beside the catalogue, not beside this program, which other clients share.
    const QString programFolder = QDir::homePath() + QStringLiteral("/program/");
    QDir().mkpath(programFolder);
    setProgramFolder(programFolder);
    setHandlerErrorLog(&writeHandlerLog);
    CatalogueScope catalogueObjects;
    TMessagesDispatcher dispatcher;
    dispatcher.setExchangeTimeout(10000);
    AnsweringPresenter presenter;
    setMessagePresenter(&presenter);
    int result = 1;
    {
        TMainForm form(dispatcher);
        // The form points the log beside the program as it starts: back beside the catalogue.
        setProgramFolder(programFolder);
        if (!form.started()) {
            reply(u"error the catalogue could not be opened: "_qs + presenter.take().join(u'\t'));
        } else {
            form.show();
            Client client(form, dispatcher, presenter);
            activeClient = &client;
            reply(u"ok ready"_qs);
            result = app.exec();
            activeClient = nullptr;
            dispatcher.shutdown();
        }
    }
    setHandlerErrorLog({});
    setMessagePresenter(nullptr);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tallowmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Reelbook"));
    // A thread of its own reads stdin; the commands run on the main thread in order.
    std::thread reader([&app] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line);
            QMetaObject::invokeMethod(
                &app,
                [text] {
                    if (activeClient)
                        activeClient->take(text);
                },
                Qt::QueuedConnection);
        }
        // The end of the input ends the program once the commands before it have run.
        QMetaObject::invokeMethod(
            &app,
            [] {
                if (activeClient)
                    activeClient->take(QStringLiteral("quit"));
                else
                    QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    });
    reader.detach();
    const int result = run(app);
    // The reader may still wait on stdin: end without unwinding it or the application.
    std::fflush(stdout);
    std::_Exit(result);
}
