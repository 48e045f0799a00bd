#include "SignalHandling.h"

#include "store/EngineEnvironment.h"

#include <QSocketNotifier>

#include <ibase.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

int pipeEnds[2] = {-1, -1};
std::array<struct sigaction, kSignals.size()> previousActions{};
// Set by the first instance and kept to the exit: the engine's thread may ask late, while the
// process is already ending, and its shutdown would then race the exit.
std::atomic<bool> refusing{false};
std::atomic<int> refusals{0};

void onSignal(int number)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

int refuseEngineShutdown(const int reason, const int /*mask*/, void* /*arg*/)
{
    if (reason != fb_shutrsn_signal || !refusing.load())
        return 0;
    ++refusals;
    return 1;
}

bool makePipe()
{
    if (pipeEnds[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0)
        return false;
    // The engine's confirmation callbacks cannot be taken back: register once and let the flag
    // decide. This may be the engine's first call, which fixes where its lock files go.
    prepareEngineEnvironment();
    ISC_STATUS_ARRAY status;
    fb_shutdown_callback(status, &refuseEngineShutdown, fb_shut_confirmation, nullptr);
    return true;
}

void drain()
{
    unsigned char bytes[64];
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (!makePipe())
        return;
    drain(); // left by a signal that came while no instance listened
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    refusing = true;
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &previousActions[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction current {};
        ::sigaction(kSignals[i], nullptr, &current);
        // The engine may have put its own handler in front of this one meanwhile; that one
        // stays, and a byte it passes on is drained by the next instance.
        if (current.sa_handler == &onSignal)
            ::sigaction(kSignals[i], &previousActions[i], nullptr);
    }
}

int TerminationSignals::engineShutdownsRefused()
{
    return refusals.load();
}

void TerminationSignals::readPending()
{
    unsigned char bytes[16];
    ssize_t count = 0;
    while ((count = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0) {
        m_last = bytes[count - 1];
        for (ssize_t i = 0; i < count; ++i)
            emit received(bytes[i]);
    }
}
