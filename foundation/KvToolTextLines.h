#pragma once

// Takes a tool file's text apart into lines exactly as repeated PopFirstField with a
// line-feed delimiter would (a line feed inside double quotes does not end a line;
// every line trimmed), but walks the text once instead of copying its rest after
// every line, so a large or binary file is read in linear time.

#include <cstddef>
#include <string>

class KvToolTextLines
{
public:
    // The text must outlive the reader.
    explicit KvToolTextLines(const std::string& text);

    // The next trimmed line; false when the text is used up.
    bool Next(std::string& line);

    // True when the last line ran to the end of the text inside a double quote that
    // was never closed: text appended to the file would have become part of it.
    bool LeftQuoteOpen() const { return m_leftQuoteOpen; }

private:
    const std::string& m_text;
    std::size_t m_position = 0;
    std::size_t m_end = 0;
    bool m_hasRest = false;
    bool m_leftQuoteOpen = false;
};
