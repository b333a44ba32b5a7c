// Number tests and conversions of text.
#include "utlib/strings.h"

#include <cstdlib>

namespace {

// Value of a string that is_digits accepted; saturates far above the limits
// its callers test against.
unsigned long digits_value(const std::string &s)
{
    return std::strtoul(s.c_str(), nullptr, 10);
}

} // namespace

double string_to_double(const std::string &s)
{
    return std::strtod(s.c_str(), nullptr);
}

bool is_digits(const std::string &s, bool allow_minus)
{
    std::size_t i = allow_minus && !s.empty() && s[0] == '-' ? 1 : 0;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
    }
    return true;
}

int string_to_long(const std::string &s, std::ios_base::fmtflags base)
{
    std::string text = s;
    trim(text, default_blanks);
    const std::ios_base::fmtflags field = base & std::ios_base::basefield;
    const int radix = field == std::ios_base::hex ? 16 : field == std::ios_base::oct ? 8 : 10;
    // Taken as a 32-bit int, as the callers store it.
    return static_cast<int>(std::strtol(text.c_str(), nullptr, radix));
}

bool is_port_number(const std::string &s)
{
    return is_digits(s, false) && digits_value(s) < 65536;
}

bool is_ipv4_address(const std::string &s)
{
    std::string text = s;
    trim(text, default_blanks);
    const std::vector<std::string> parts = split_string(text, ".");
    if (parts.size() != 4)
        return false;
    for (const std::string &part : parts) {
        if (!is_digits(part, false) || digits_value(part) > 255)
            return false;
    }
    return true;
}
