#pragma once

// What travels over the single-instance socket: a second copy's command-line
// parameters, or a close request (a message number with two values), and back the
// running copy's acknowledgement that it took the message in, its word that it is
// ending and took nothing, or its word that it holds the message until the user has
// answered its close's question (repeated while it holds it). Every message
// is one frame: a 32-bit big-endian payload length, then the payload. Frames larger
// than MaxInstancePayload are refused, so a peer cannot make the program buffer
// without end.

#include <optional>

#include <QByteArray>
#include <QStringList>

constexpr qint32 MaxInstancePayload = 64 * 1024;

struct TInstanceMessage {
    enum Kind : quint8 {
        Parameters = 1,
        CloseRequest = 2,
        Acknowledgement = 3,  // no values
        Ending = 4,           // no values
        Waiting = 5,          // no values; the final answer follows
    };
    Kind kind = Parameters;
    QStringList parameters;  // Parameters
    qint32 message = 0;      // CloseRequest
    qint64 wParam = 0;
    qint64 lParam = 0;
};

// The whole frame, length included.
QByteArray EncodeInstanceFrame(const TInstanceMessage& message);

// The message in a payload (the frame without its length), or nothing when the
// payload is malformed or carries bytes after the message.
std::optional<TInstanceMessage> DecodeInstancePayload(const QByteArray& payload);

// Gathers bytes until a frame is complete.
class TInstanceFrameReader
{
public:
    enum class State {
        NeedMore,  // keep reading
        Complete,  // payload() holds the frame's payload
        Refused,   // the announced length is too large
    };
    State Append(const QByteArray& bytes);
    // After a complete frame: reads on with the bytes that came after it.
    State NextFrame();
    const QByteArray& payload() const { return m_payload; }

private:
    State TakeFrame();

    QByteArray m_buffer;
    QByteArray m_payload;
    State m_state = State::NeedMore;
};
