#pragma once

// A Python string literal of a text, for the small modules that tests write.

#include <string>

inline std::string PythonLiteral(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}
