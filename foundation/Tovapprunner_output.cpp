// The process engine's texts: output lines, the error text, the command line and the
// environment block. Everything works in the engine's fixed buffers.

#include "Tovapprunner.h"

#include <cstdio>
#include <cstring>

// Turns the child's output bytes into delivered lines, keeps the error text, and builds the
// command line and environment block, all inside the engine's fixed arrays. SplitOutputLines
// gathers characters in m_currentLine and passes each finished line to ProcessLineCallback through
// DeliverCurrentLine. FlushOutputLine passes on an unfinished tail the same way. Error entries are
// appended under m_errorLock. m_errorForwarded records how much TakeUnforwardedErrorText has
// already returned, and TakeErrorText resets it along with the text.
void TovAppRunner::DeliverCurrentLine()
{
    m_currentLine[m_currentLength] = '\0';
    ProcessLineCallback(m_currentLine.data());
    m_currentLength = 0;
    m_currentLine[0] = '\0';
}

void TovAppRunner::SplitOutputLines(const char* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        // A NUL byte cannot travel in a line text; dropping it keeps the rest of the chunk.
        if (c == '\0')
            continue;
        if (c == '\r' || c == '\n') {
            // m_lineEnded carries over between chunks, so a CR LF split across two reads still
            // ends only one line. For example, "a\r\n\nb" delivers "a" and leaves "b" pending. CR
            // CR delivers an empty line.
            if (c == '\n' && m_lineEnded)
                continue;
            m_lineEnded = true;
            DeliverCurrentLine();
            continue;
        }
        // The line is delivered before appending, so a terminator always fits in the
        // LineCapacity+1 slots. A run of 2001 characters gives a 2000-character line, and the
        // 2001st character starts the next one.
        if (m_currentLength >= LineCapacity)
            DeliverCurrentLine();
        m_currentLine[m_currentLength++] = c;
        m_currentLine[m_currentLength] = '\0';
        m_lineEnded = false;
    }
}

const char* TovAppRunner::FlushOutputLine()
{
    if (m_currentLength > 0)
        DeliverCurrentLine();
    return m_currentLine.data();
}

void TovAppRunner::AddRunnerError(const char* text)
{
    {
        std::lock_guard<std::mutex> lock(m_errorLock);
        const size_t length = std::strlen(text);
        if (m_errorLength > 0 && m_errorLength + 2 <= ErrorTextCapacity) {
            std::memcpy(m_errorText.data() + m_errorLength, "\r\n", 2);
            m_errorLength += 2;
        }
        // An entry that would pass ErrorTextCapacity is dropped whole rather than cut.
        if (m_errorLength + length <= ErrorTextCapacity) {
            std::memcpy(m_errorText.data() + m_errorLength, text, length);
            m_errorLength += length;
        }
        m_errorText[m_errorLength] = '\0';
    }
    // This call runs after the lock is released, so the callback may call TakeErrorText or
    // HasErrorText without blocking on the non-recursive mutex.
    ErrorCallback();
}

void TovAppRunner::AddSystemError(int code, const char* subject)
{
    char systemText[256];
    const char* message = strerror_r(code, systemText, sizeof systemText);
    char entry[ErrorTextCapacity + 1];
    if (subject)
        std::snprintf(entry, sizeof entry, "%s: %s", subject, message);
    else
        std::snprintf(entry, sizeof entry, "%s", message);
    AddRunnerError(entry);
}

std::string TovAppRunner::TakeErrorText()
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    std::string text(m_errorText.data(), m_errorLength);
    m_errorLength = 0;
    m_errorForwarded = 0;
    m_errorText[0] = '\0';
    return text;
}

bool TovAppRunner::HasErrorText() const
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    return m_errorLength > 0;
}

std::string TovAppRunner::TakeUnforwardedErrorText()
{
    std::lock_guard<std::mutex> lock(m_errorLock);
    size_t begin = m_errorForwarded;
    // This skips the CR LF separator written before the first new entry, so the forwarded text
    // starts with the entry itself.
    if (begin + 2 <= m_errorLength && m_errorText[begin] == '\r' && m_errorText[begin + 1] == '\n')
        begin += 2;
    std::string text(m_errorText.data() + begin, m_errorLength - begin);
    m_errorForwarded = m_errorLength;
    return text;
}

std::string TovAppRunner::ComposeCommandLine() const
{
    if (m_appName.empty())
        return m_comlineArgs;
    if (m_comlineArgs.empty())
        return std::string();
    // A name that already starts with a double quote is left as it is. For example, my app with -x
    // gives "my app" -x.
    const bool quote = m_appName[0] != '"' && m_appName.find(' ') != std::string::npos;
    std::string line = quote ? "\"" + m_appName + "\"" : m_appName;
    return line + " " + m_comlineArgs;
}

const char* TovAppRunner::BuildEnvironmentBlock(char* out, size_t capacity) const
{
    const std::string& text = m_environmentStrings;
    size_t length = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Each input character writes at most one byte, and the end needs two more. For example,
        // "A=1\r\nB=2" becomes A=1, NUL, B=2, NUL, NUL.
        if (length + 1 > capacity)
            return nullptr;
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out[length++] = '\0';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out[length++] = c;
        }
    }
    if (length + 2 > capacity)
        return nullptr;
    out[length++] = '\0';
    out[length++] = '\0';
    return out;
}
