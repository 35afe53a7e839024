#pragma once

// Text that keeps only its head and its tail once it grows past a bound, so a script
// that prints without end can neither fill the memory nor make a report that no
// window, log or reader can take. What lies between is replaced by one line that
// says how much was left out.

#include <cstddef>
#include <string>

class TBoundedText
{
public:
    static constexpr size_t DefaultPartSize = 64 * 1024;

    explicit TBoundedText(size_t headSize = DefaultPartSize, size_t tailSize = DefaultPartSize);

    void Append(const std::string& text);
    void Clear();
    // The head, the line that counts what was left out (only when something was), and
    // the tail. Neither cut splits a UTF-8 character.
    std::string Text() const;
    size_t LeftOutBytes() const;

private:
    // How many bytes of text still go to the head when the head's bound falls at
    // byte at of text; a character begun in the head moves to the tail whole.
    size_t CutHead(const std::string& text, size_t at);

    size_t m_headSize;
    size_t m_tailSize;
    std::string m_head;
    std::string m_tail;     // holds up to twice the tail size before it is trimmed
    size_t m_trimmed = 0;   // bytes dropped from the front of m_tail
    bool m_headFull = false;
};

// The whole text when it is within the bound, else its head and tail as TBoundedText
// keeps them.
std::string BoundedHeadAndTail(const std::string& text, size_t headSize = TBoundedText::DefaultPartSize,
                               size_t tailSize = TBoundedText::DefaultPartSize);
