#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Frame layout, all integers little-endian:
//   0  4  magic "RBMF"
//   4  2  version (1)
//   6  1  kind (FrameKind)
//   7  1  flags (bit 0: the reply payload is wanted)
//   8  4  code: the message code, the result code, or the MessagingErrorKind of an error
//  12  4  first parameter
//  16  4  second parameter
//  20  4  queue name length Q (at most 255)
//  24  4  compressed payload length C
//  28  4  payload length U
//  32  4  Adler-32 of bytes 0..31, the queue name and the compressed payload
//  36  Q  queue name, UTF-8
//  36+Q C payload compressed by zlib at level 5 (C = 0 exactly when U = 0)
// An error frame carries a UTF-8 description of the failure as its payload.

enum class FrameKind : quint8 { Request = 1, Reply = 2, Error = 3 };

struct Frame {
    FrameKind kind = FrameKind::Request;
    bool replyData = false;
    qint32 code = 0;
    qint32 param1 = 0;
    qint32 param2 = 0;
    QString queue;
    QByteArray payload;

    friend bool operator==(const Frame&, const Frame&) = default;
};

inline constexpr qsizetype kFrameHeaderSize = 36;
inline constexpr qsizetype kMaxQueueNameBytes = 255;
// Neither the payload nor its compressed form may exceed this.
inline constexpr qsizetype kMaxFramePayload = 64 * 1024 * 1024;

// Raises MessagingError (Oversized) for a payload or queue name past the bounds.
QByteArray encodeFrame(const Frame& frame);

// Checks the header (the first kFrameHeaderSize bytes) and returns the whole frame's size.
// Raises MessagingError (BadFrame, Oversized) before anything is allocated; Oversized also for
// a payload, or its compressed form, above maxPayload (at most kMaxFramePayload counts).
qsizetype frameSizeFromHeader(QByteArrayView header, qsizetype maxPayload = kMaxFramePayload);

// Decodes exactly one whole frame; raises MessagingError (BadFrame, BadSeal, Oversized).
Frame decodeFrame(QByteArrayView bytes);
