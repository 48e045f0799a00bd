#pragma once

#include <QByteArray>
#include <QObject>

#include <openssl/ssl.h>

#include <functional>
#include <memory>

class QSocketNotifier;

// The server's end of one TLS connection over an accepted non-blocking descriptor, on the
// thread it is made on: the handshake, then decrypted bytes in and encrypted bytes out.
// OpenSSL works on memory buffers; this moves the bytes between them and the descriptor as its
// notifiers tell it is ready. The callbacks run on that thread and may write, close or abort.
class ServerTlsStream : public QObject {
public:
    struct Callbacks {
        // Decrypted bytes are there to read.
        std::function<void()> readyRead;
        // The handshake failed: what the client sent is no TLS it and this side share.
        std::function<void()> handshakeFailed;
        // The connection is over: the client closed or reset it, it broke, or close() has sent
        // everything. Nothing is read or written from here on.
        std::function<void()> closed;
    };

    // Takes the descriptor (closed with the stream) and a reference to the context.
    ServerTlsStream(qintptr descriptor, SSL_CTX* context, Callbacks callbacks, QObject* parent);
    ~ServerTlsStream() override;
    ServerTlsStream(const ServerTlsStream&) = delete;
    ServerTlsStream& operator=(const ServerTlsStream&) = delete;

    // Begins the handshake with what the client has sent so far. False when no TLS session
    // could be made for the descriptor.
    bool start();
    qsizetype bytesAvailable() const { return m_in.size(); }
    QByteArray read(qsizetype most);
    QByteArray readAll() { return std::exchange(m_in, {}); }
    // Queued, and sent as fast as the client takes it (after the handshake).
    void write(const QByteArray& bytes);
    // Ends the session once everything written has been sent, then closes the descriptor.
    void close();
    // Closes the descriptor now; nothing more is sent and no callback runs.
    void abort();

private:
    struct FreeSsl {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };
    enum class Stage { Handshake, Open, Over };

    void onReadable();
    void onWritable();
    // Hands what is written to OpenSSL, ends the session when asked to, and sends.
    void flush();
    // Sends what OpenSSL has made, as much as the kernel takes now.
    void sendEncrypted();
    void end(const std::function<void()>& callback);

    int m_descriptor;
    std::unique_ptr<SSL, FreeSsl> m_ssl;
    // OpenSSL's ends of the two memory buffers (the session owns them).
    BIO* m_fromClient = nullptr;
    BIO* m_toClient = nullptr;
    Callbacks m_callbacks;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    Stage m_stage = Stage::Handshake;
    bool m_clientEnded = false;
    bool m_closeWanted = false;
    bool m_shutdownSent = false;
    // Sending failed or OpenSSL refused what was written: told as the end.
    bool m_broken = false;
    // Decrypted, for the reader.
    QByteArray m_in;
    // Written, not yet taken by OpenSSL (before the handshake is done).
    QByteArray m_out;
    // Encrypted, not yet taken by the kernel.
    QByteArray m_wire;
    qsizetype m_wireSent = 0;
};
