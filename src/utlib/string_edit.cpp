// Search, replacement, case, escaping, substrings, bounded copy and
// trimming.
#include "utlib/strings.h"

#include <cctype>
#include <cstring>

// Edits strings in place or returns changed copies, working on single bytes throughout.
// replace_all does the work of xml_escape in both directions, and trim runs trim_left and then
// trim_right. The counting and replacing loops resume after the text just handled, so matches
// never overlap: "aaa" holds "aa" once.
std::size_t count_substr(const std::string &s, const std::string &sub)
{
    if (sub.empty())
        return 0;
    std::size_t count = 0;
    for (std::size_t pos = s.find(sub); pos != std::string::npos;
         pos = s.find(sub, pos + sub.size()))
        ++count;
    return count;
}

std::size_t replace_all(std::string &s, const std::string &from, const std::string &to)
{
    // An empty from is found at every position, so the loop below would never end.
    if (from.empty())
        return 0;
    std::size_t count = 0;
    // Going on behind the inserted text keeps a replacement from being matched again: "a" to "aa"
    // turns "aba" into "aabaa".
    for (std::size_t pos = s.find(from); pos != std::string::npos;
         pos = s.find(from, pos + to.size())) {
        s.replace(pos, from.size(), to);
        ++count;
    }
    return count;
}

bool replace_first(std::string &s, const std::string &from, const std::string &to)
{
    const std::size_t pos = s.find(from);
    if (pos == std::string::npos)
        return false;
    s.replace(pos, from.size(), to);
    return true;
}

void to_lower(std::string &s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void to_upper(std::string &s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

char *str_to_lower(char *s)
{
    for (char *c = s; c != nullptr && *c != '\0'; ++c) {
        if (*c >= 'A' && *c <= 'Z')
            *c = static_cast<char>(*c - 'A' + 'a');
    }
    return s;
}

char *str_to_upper(char *s)
{
    for (char *c = s; c != nullptr && *c != '\0'; ++c) {
        if (*c >= 'a' && *c <= 'z')
            *c = static_cast<char>(*c - 'a' + 'A');
    }
    return s;
}

std::string xml_escape(const std::string &s, int mode)
{
    // The ampersand goes first when escaping, so that the entities made
    // afterwards are not escaped again.
    static const char *const entities[][2] = {
        {"&", "&amp;"}, {"\"", "&quot;"}, {"<", "&lt;"}, {">", "&gt;"}};
    // mode picks the column searched for and 1 - mode the one put in, so any other value would
    // index outside the pair.
    if (mode != 0 && mode != 1)
        return s;
    std::string text = s;
    for (const auto &entity : entities)
        replace_all(text, entity[mode], entity[1 - mode]);
    return text;
}

std::string str_right(const std::string &s, std::size_t n)
{
    return n >= s.size() ? s : s.substr(s.size() - n);
}

std::string str_left(const std::string &s, std::size_t n)
{
    return s.substr(0, n);
}

std::string str_mid(const std::string &s, std::size_t pos, std::size_t count)
{
    // substr throws when pos lies past the end; pos equal to the size gives an empty string.
    return pos > s.size() ? std::string() : s.substr(pos, count);
}

char *copy_bounded(char *dst, const char *src, int size)
{
    if (dst == nullptr || size <= 0)
        return dst;
    const std::size_t length =
        src == nullptr ? 0 : strnlen(src, static_cast<std::size_t>(size) - 1);
    std::memcpy(dst, src == nullptr ? "" : src, length);
    dst[length] = '\0';
    return dst;
}

void trim_left(std::string &s, const std::string &set)
{
    // With nothing but set characters the search gives npos, and the erase empties s.
    s.erase(0, s.find_first_not_of(set));
}

void trim_right(std::string &s, const std::string &set)
{
    const std::size_t last = s.find_last_not_of(set);
    s.erase(last == std::string::npos ? 0 : last + 1);
}

void trim(std::string &s, const std::string &set)
{
    trim_left(s, set);
    trim_right(s, set);
}
