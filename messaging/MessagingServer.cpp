#include "MessagingServer.h"

#include "Frame.h"
#include "MessagingError.h"

#include <QHash>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {
Frame errorFrame(MessagingErrorKind kind, const QString& message)
{
    Frame frame;
    frame.kind = FrameKind::Error;
    frame.code = static_cast<qint32>(kind);
    frame.payload = message.toUtf8();
    return frame;
}

// One client connection: reads one frame, answers it and closes. The timer bounds both the
// read and the write of the reply, so a slow or silent client cannot hold the connection.
class Connection : public QObject {
public:
    using Dispatch = std::function<Frame(const Frame&)>;

    Connection(QTcpSocket* socket, int timeoutMs, Dispatch dispatch, QObject* parent)
        : QObject(parent)
        , m_socket(socket)
        , m_timeoutMs(timeoutMs)
        , m_dispatch(std::move(dispatch))
    {
        socket->setParent(this);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Connection::drop);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, &Connection::drop);
        connect(socket, &QTcpSocket::errorOccurred, this, &Connection::drop);
        m_timer.start(m_timeoutMs);
        onReadyRead();
    }

private:
    void onReadyRead()
    {
        if (m_replying) {
            m_socket->readAll();
            return;
        }
        try {
            while (m_socket->bytesAvailable() > 0) {
                const qsizetype target = m_size > 0 ? m_size : kFrameHeaderSize;
                m_buffer += m_socket->read(target - m_buffer.size());
                if (m_size == 0 && m_buffer.size() == kFrameHeaderSize)
                    m_size = frameSizeFromHeader(m_buffer);
                if (m_size > 0 && m_buffer.size() == m_size) {
                    respond(m_dispatch(decodeFrame(m_buffer)));
                    return;
                }
            }
        } catch (const MessagingError& error) {
            respond(errorFrame(error.kind(), error.message()));
        } catch (const std::exception& error) {
            respond(errorFrame(MessagingErrorKind::ServerError, QString::fromLocal8Bit(error.what())));
        }
    }

    void respond(const Frame& frame)
    {
        m_replying = true;
        m_buffer = QByteArray();
        QByteArray bytes;
        try {
            bytes = encodeFrame(frame);
        } catch (const MessagingError& error) {
            bytes = encodeFrame(errorFrame(error.kind(), error.message()));
        }
        m_timer.start(m_timeoutMs);
        m_socket->write(bytes);
        m_socket->disconnectFromHost();
    }

    void drop()
    {
        if (m_dropped)
            return;
        m_dropped = true;
        m_timer.stop();
        m_socket->abort();
        deleteLater();
    }

    QTcpSocket* m_socket;
    int m_timeoutMs;
    Dispatch m_dispatch;
    QTimer m_timer;
    QByteArray m_buffer;
    qsizetype m_size = 0;
    bool m_replying = false;
    bool m_dropped = false;
};
} // namespace

class MessagingServer::Core {
public:
    Core()
    {
        m_thread.setObjectName(QStringLiteral("MessagingServer"));
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
    }

    ~Core()
    {
        onThread([this] { stop(); });
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }

    template <typename F> void onThread(F step)
    {
        QMetaObject::invokeMethod(m_context, std::move(step), Qt::BlockingQueuedConnection);
    }

    // On the server's thread: the listener and every connection go.
    void stop()
    {
        const QObjectList children = m_context->children();
        for (QObject* child : children)
            delete child;
        m_server = nullptr;
    }

    QString listen(const QHostAddress& address, quint16 port)
    {
        delete m_server;
        m_server = new QTcpServer(m_context);
        m_server->setListenBacklogSize(128);
        QTcpServer* server = m_server;
        QObject::connect(server, &QTcpServer::newConnection, m_context, [this, server] {
            while (QTcpSocket* socket = server->nextPendingConnection())
                new Connection(
                    socket, m_readTimeoutMs.load(),
                    [this](const Frame& request) { return dispatch(request); }, m_context);
        });
        if (!server->listen(address, port)) {
            const QString error = server->errorString();
            delete server;
            m_server = nullptr;
            return error;
        }
        m_port = server->serverPort();
        return {};
    }

    Frame dispatch(const Frame& request)
    {
        if (request.kind != FrameKind::Request)
            return errorFrame(MessagingErrorKind::BadFrame, QStringLiteral("expected a request"));
        Handler handler;
        {
            QMutexLocker lock(&m_mutex);
            handler = m_handlers.value(request.queue);
        }
        if (!handler)
            return errorFrame(MessagingErrorKind::UnknownQueue,
                              QStringLiteral("unknown queue \"%1\"").arg(request.queue));
        Message message;
        message.code = request.code;
        message.param1 = request.param1;
        message.param2 = request.param2;
        message.replyData = request.replyData;
        message.data = request.payload;
        try {
            const Reply result = handler(message);
            Frame reply;
            reply.kind = FrameKind::Reply;
            reply.code = result.result;
            if (request.replyData)
                reply.payload = result.data;
            return reply;
        } catch (const MessagingError& error) {
            return errorFrame(MessagingErrorKind::ServerError, error.message());
        } catch (const std::exception& error) {
            return errorFrame(MessagingErrorKind::ServerError, QString::fromLocal8Bit(error.what()));
        } catch (...) {
            return errorFrame(MessagingErrorKind::ServerError, QStringLiteral("handler failed"));
        }
    }

    void setHandler(const QString& queue, Handler handler)
    {
        QMutexLocker lock(&m_mutex);
        if (handler)
            m_handlers.insert(queue, std::move(handler));
        else
            m_handlers.remove(queue);
    }

    std::atomic<int> m_readTimeoutMs = kDefaultReadTimeoutMs;
    std::atomic<quint16> m_port = 0;

private:
    QThread m_thread;
    QObject* m_context = nullptr;
    // Touched on the server's thread only.
    QTcpServer* m_server = nullptr;
    QMutex m_mutex;
    QHash<QString, Handler> m_handlers;
};

MessagingServer::MessagingServer()
    : m_core(std::make_unique<Core>())
{
}

MessagingServer::~MessagingServer() = default;

void MessagingServer::setHandler(const QString& queue, Handler handler)
{
    m_core->setHandler(queue, std::move(handler));
}

void MessagingServer::setReadTimeout(int milliseconds)
{
    m_core->m_readTimeoutMs = milliseconds;
}

quint16 MessagingServer::listen(const QHostAddress& address, quint16 port)
{
    QString error;
    m_core->onThread([&] { error = m_core->listen(address, port); });
    if (!error.isEmpty())
        throw MessagingError(
            MessagingErrorKind::Network,
            QStringLiteral("Cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(error));
    return m_core->m_port;
}

void MessagingServer::close()
{
    m_core->onThread([this] { m_core->stop(); });
    m_core->m_port = 0;
}

quint16 MessagingServer::port() const
{
    return m_core->m_port;
}
