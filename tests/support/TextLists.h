#pragma once

// Lists of texts as the tests build and compare them.

#include <string>
#include <vector>

#include "Kvutils_commandparse.h"

// Every item in angle brackets ("<a><b>"), so that a failed comparison shows where
// empty or blank items stand.
inline std::string BracketedList(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += "<" + item + ">";
    return text;
}

// The arguments as one command-line text, each written with QuoteForArgument.
inline std::string QuotedCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments)
        line += (line.empty() ? "" : " ") + QuoteForArgument(argument);
    return line;
}
