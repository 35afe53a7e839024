/*
 * Tests the framing of instance messages and the check of who is on the other end of a local
 * socket. Each encoded frame is a four-byte big-endian length followed by the payload. The codec
 * tests strip that prefix and decode the payload alone: every message kind is round-tripped, and
 * malformed payloads must be refused. The frame reader is fed one byte at a time and tested
 * against its size limit. Peer checks use a socket pair for the same user and, only when run as
 * root, a forked child that switches user before connecting.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "InstanceMessages.h"
#include "OneInstance.h"
#include "TempFolder.h"

namespace {

// Drops the four-byte length prefix, so the decoder sees exactly what a completed
// TInstanceFrameReader would hand over.
QByteArray PayloadOf(const QByteArray& frame)
{
    return frame.mid(4);
}

// Most significant byte first, the same order as the frame's length prefix; for example 1000
// becomes 00 00 03 E8.
QByteArray BigEndian32(quint32 value)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
    return bytes;
}

} // namespace

TEST(InstanceMessages, RoundTrips)
{
    TInstanceMessage parameters;
    // The empty entry and the one with non-ASCII letters, quotes and a newline show that entries
    // come back exactly, with none dropped or split.
    parameters.parameters = {QStringLiteral("--x"), QString(), QStringLiteral("päth with \"quotes\"\nand a line")};
    const auto decodedParameters = DecodeInstancePayload(PayloadOf(EncodeInstanceFrame(parameters)));
    ASSERT_TRUE(decodedParameters.has_value());
    EXPECT_EQ(decodedParameters->kind, TInstanceMessage::Parameters);
    EXPECT_EQ(decodedParameters->parameters, parameters.parameters);

    TInstanceMessage close;
    close.kind = TInstanceMessage::CloseRequest;
    close.message = 1024;
    close.wParam = 98;
    // A negative value checks that signed fields keep their sign through encoding.
    close.lParam = -99;
    const auto decodedClose = DecodeInstancePayload(PayloadOf(EncodeInstanceFrame(close)));
    ASSERT_TRUE(decodedClose.has_value());
    EXPECT_EQ(decodedClose->kind, TInstanceMessage::CloseRequest);
    EXPECT_EQ(decodedClose->message, 1024);
    EXPECT_EQ(decodedClose->wParam, 98);
    EXPECT_EQ(decodedClose->lParam, -99);

    TInstanceMessage acknowledgement;
    acknowledgement.kind = TInstanceMessage::Acknowledgement;
    const QByteArray ackPayload = PayloadOf(EncodeInstanceFrame(acknowledgement));
    // A kind with no fields encodes to its kind byte alone.
    EXPECT_EQ(ackPayload, QByteArray("\x03", 1));
    const auto decodedAck = DecodeInstancePayload(ackPayload);
    ASSERT_TRUE(decodedAck.has_value());
    EXPECT_EQ(decodedAck->kind, TInstanceMessage::Acknowledgement);
    // One surplus byte makes decoding fail, so a payload must be used up exactly.
    EXPECT_FALSE(DecodeInstancePayload(ackPayload + QByteArray(1, '\0')).has_value());

    TInstanceMessage ending;
    ending.kind = TInstanceMessage::Ending;
    const QByteArray endingPayload = PayloadOf(EncodeInstanceFrame(ending));
    EXPECT_EQ(endingPayload, QByteArray("\x04", 1));
    const auto decodedEnding = DecodeInstancePayload(endingPayload);
    ASSERT_TRUE(decodedEnding.has_value());
    EXPECT_EQ(decodedEnding->kind, TInstanceMessage::Ending);
}

TEST(InstanceMessages, MalformedPayloadsAreRefused)
{
    TInstanceMessage close;
    close.kind = TInstanceMessage::CloseRequest;
    const QByteArray good = PayloadOf(EncodeInstanceFrame(close));
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"unknown kind", QByteArray("\x07", 1) + good.mid(1)},
        {"truncated", good.left(good.size() - 1)},
        {"trailing byte", good + QByteArray(1, 'x')},
        // A forged count far beyond the bytes present must not be believed.
        {"huge count", QByteArray("\x01", 1) + BigEndian32(0xFFFFFFFFu)},
        {"text longer than payload", QByteArray("\x01", 1) + BigEndian32(1) + BigEndian32(1000) + "abc"},
    };
    for (const auto& [name, payload] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(DecodeInstancePayload(payload).has_value());
    }
}

TEST(InstanceMessages, FrameReaderWaitsForTheWholeFrameAndRefusesLargeOnes)
{
    TInstanceMessage parameters;
    parameters.parameters = {QStringLiteral("one"), QStringLiteral("two")};
    const QByteArray frame = EncodeInstanceFrame(parameters);

    TInstanceFrameReader reader;
    for (qsizetype i = 0; i + 1 < frame.size(); ++i)
        ASSERT_EQ(reader.Append(frame.mid(i, 1)), TInstanceFrameReader::State::NeedMore);
    ASSERT_EQ(reader.Append(frame.right(1)), TInstanceFrameReader::State::Complete);
    EXPECT_EQ(reader.payload(), PayloadOf(frame));

    TInstanceFrameReader atLimit;
    // The limit is judged from the length prefix alone: a length equal to MaxInstancePayload makes
    // the reader wait for the payload, while one more is refused before any payload bytes arrive.
    EXPECT_EQ(atLimit.Append(BigEndian32(MaxInstancePayload)), TInstanceFrameReader::State::NeedMore);
    TInstanceFrameReader overLimit;
    EXPECT_EQ(overLimit.Append(BigEndian32(MaxInstancePayload + 1)), TInstanceFrameReader::State::Refused);
    TInstanceFrameReader negative;
    // The top bit is set, so this length would be negative as a signed 32-bit value.
    EXPECT_EQ(negative.Append(BigEndian32(0x80000000u)), TInstanceFrameReader::State::Refused);
}

TEST(InstancePeer, SameUserIsAccepted)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(PeerIsCurrentUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    // Minus one is no socket, and the check answers false instead of failing.
    EXPECT_FALSE(PeerIsCurrentUser(-1));
}

TEST(InstancePeer, AnotherUserIsRefused)
{
    // Only root may switch the child to another user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0755);
    const std::string path = folder.file("peer.socket");
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    // No terminator is copied; the zero-initialised address supplies it.
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::chmod(path.c_str(), 0777);
    ASSERT_EQ(::listen(server, 1), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // "nobody" on Debian
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        char byte = 0;
        // Keeps the connection open while the parent reads the peer's identity; the read returns
        // once the parent closes its end.
        [[maybe_unused]] ssize_t ignored = ::read(client, &byte, 1);  // hold on until the parent has looked
        ::_exit(connected ? 0 : 3);
    }
    const int accepted = ::accept(server, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_FALSE(PeerIsCurrentUser(accepted));
    ::close(accepted);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    // An exit code of 0 shows the child switched user and connected, so the refusal above comes
    // from the user check and not from a failed connection.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(server);
}
