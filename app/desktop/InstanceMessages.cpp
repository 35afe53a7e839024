/*
 * Encodes and decodes the single-instance frames. EncodeInstanceFrame writes the kind byte and
 * then the kind's values, all big-endian: for Parameters a count and each parameter as
 * length-counted UTF-8, for CloseRequest the message number and two 64-bit values. It puts the
 * payload length in front. TInstanceFrameReader gathers bytes until one whole frame is there, and
 * DecodeInstancePayload reads its payload back, rejecting unknown kinds and short data.
 */
#include "InstanceMessages.h"

namespace {

constexpr int LengthBytes = 4;

void PutUInt32(QByteArray& out, quint32 value)
{
    // Most significant byte first: 258 appends the bytes 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

void PutInt64(QByteArray& out, qint64 value)
{
    // A negative value keeps its two's-complement bits, sent as the high half and then the low
    // half; ReadInt64 joins them back, so -1 round-trips.
    const auto bits = static_cast<quint64>(value);
    PutUInt32(out, static_cast<quint32>(bits >> 32));
    PutUInt32(out, static_cast<quint32>(bits & 0xFFFFFFFFu));
}

// Reads big-endian numbers and counted UTF-8 texts; every read checks that the bytes
// are there, so a forged count can never make it allocate or read past the payload.
class PayloadReader
{
public:
    explicit PayloadReader(const QByteArray& bytes) : m_bytes(bytes) {}

    bool ReadUInt32(quint32& value)
    {
        if (Remaining() < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<quint8>(m_bytes[m_pos++]);
        return true;
    }
    bool ReadInt64(qint64& value)
    {
        quint32 high = 0;
        quint32 low = 0;
        if (!ReadUInt32(high) || !ReadUInt32(low))
            return false;
        value = static_cast<qint64>((static_cast<quint64>(high) << 32) | low);
        return true;
    }
    bool ReadText(QString& text)
    {
        quint32 length = 0;
        // A length larger than the bytes left fails before any text is made: a count of 1000 with
        // 10 bytes left returns false.
        if (!ReadUInt32(length) || length > static_cast<quint32>(Remaining()))
            return false;
        text = QString::fromUtf8(m_bytes.constData() + m_pos, static_cast<qsizetype>(length));
        m_pos += length;
        return true;
    }
    bool ReadKind(quint8& kind)
    {
        if (Remaining() < 1)
            return false;
        kind = static_cast<quint8>(m_bytes[m_pos++]);
        return true;
    }
    qsizetype Remaining() const { return m_bytes.size() - m_pos; }

private:
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

} // namespace

QByteArray EncodeInstanceFrame(const TInstanceMessage& message)
{
    QByteArray payload;
    payload.append(static_cast<char>(message.kind));
    if (message.kind == TInstanceMessage::Parameters) {
        PutUInt32(payload, static_cast<quint32>(message.parameters.size()));
        for (const QString& parameter : message.parameters) {
            const QByteArray utf8 = parameter.toUtf8();
            PutUInt32(payload, static_cast<quint32>(utf8.size()));
            payload.append(utf8);
        }
    } else if (message.kind == TInstanceMessage::CloseRequest) {
        PutUInt32(payload, static_cast<quint32>(message.message));
        PutInt64(payload, message.wParam);
        PutInt64(payload, message.lParam);
    }
    QByteArray frame;
    // The length counts only the payload: a Waiting message gives a one-byte payload and the frame
    // 0, 0, 0, 1, 5.
    PutUInt32(frame, static_cast<quint32>(payload.size()));
    return frame + payload;
}

std::optional<TInstanceMessage> DecodeInstancePayload(const QByteArray& payload)
{
    PayloadReader in(payload);
    quint8 kind = 0;
    if (!in.ReadKind(kind))
        return std::nullopt;
    TInstanceMessage message;
    if (kind == TInstanceMessage::Parameters) {
        message.kind = TInstanceMessage::Parameters;
        quint32 count = 0;
        if (!in.ReadUInt32(count))
            return std::nullopt;
        // Each pass uses at least four bytes for a text's length, so a large forged count runs out
        // of payload and fails.
        for (quint32 i = 0; i < count; ++i) {
            QString parameter;
            if (!in.ReadText(parameter))
                return std::nullopt;
            message.parameters << parameter;
        }
    } else if (kind == TInstanceMessage::CloseRequest) {
        message.kind = TInstanceMessage::CloseRequest;
        quint32 number = 0;
        if (!in.ReadUInt32(number) || !in.ReadInt64(message.wParam) || !in.ReadInt64(message.lParam))
            return std::nullopt;
        message.message = static_cast<qint32>(number);
    } else if (kind == TInstanceMessage::Acknowledgement || kind == TInstanceMessage::Ending ||
               kind == TInstanceMessage::Waiting) {
        message.kind = static_cast<TInstanceMessage::Kind>(kind);
    } else {
        return std::nullopt;
    }
    if (in.Remaining() != 0)
        return std::nullopt;
    return message;
}

TInstanceFrameReader::State TInstanceFrameReader::Append(const QByteArray& bytes)
{
    // Bytes passed while the state is Complete or Refused are not kept, so the caller must call
    // NextFrame before appending more. Refused never changes.
    if (m_state != State::NeedMore)
        return m_state;
    m_buffer += bytes;
    return TakeFrame();
}

TInstanceFrameReader::State TInstanceFrameReader::NextFrame()
{
    if (m_state != State::Complete)
        return m_state;
    // Bytes after the last frame are already in the buffer, so a second complete frame there is
    // returned at once without a new Append.
    m_state = State::NeedMore;
    m_payload.clear();
    return TakeFrame();
}

TInstanceFrameReader::State TInstanceFrameReader::TakeFrame()
{
    if (m_buffer.size() < LengthBytes)
        return m_state;
    quint32 length = 0;
    PayloadReader(m_buffer).ReadUInt32(length);
    // Checked before waiting for the payload, so a length above MaxInstancePayload is refused as
    // soon as its four bytes arrive.
    if (length > static_cast<quint32>(MaxInstancePayload))
        return m_state = State::Refused;
    if (m_buffer.size() < LengthBytes + static_cast<qsizetype>(length))
        return m_state;
    m_payload = m_buffer.mid(LengthBytes, static_cast<qsizetype>(length));
    // Only this frame leaves the buffer; whatever followed it stays for NextFrame.
    m_buffer.remove(0, LengthBytes + static_cast<qsizetype>(length));
    return m_state = State::Complete;
}
