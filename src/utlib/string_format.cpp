// Formatting into standard strings.
#include "utlib/strings.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Most results fit the stack buffer; longer ones are formatted again into
// a string of the exact size, from a fresh copy of the arguments.
bool format_into(std::string &out, const char *format, va_list args)
{
    char buffer[512];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    bool ok = length >= 0;
    if (ok && static_cast<std::size_t>(length) < sizeof buffer) {
        out.assign(buffer, static_cast<std::size_t>(length));
    } else if (ok) {
        std::string text(static_cast<std::size_t>(length), '\0');
        ok = std::vsnprintf(text.data(), text.size() + 1, format, again) == length;
        if (ok)
            out.swap(text);
    }
    va_end(again);
    return ok;
}

} // namespace

int string_printf(std::string &s, const char *format, ...)
{
    if (format == nullptr || *format == '\0')
        return 0;
    va_list args;
    va_start(args, format);
    const bool ok = format_into(s, format, args);
    va_end(args);
    return ok ? 1 : 0;
}

std::string double_to_string(int decimals, double value)
{
    // A negative precision through '*' means the default of six decimals.
    std::string text;
    string_printf(text, "%.*f", decimals, value);
    return text;
}

std::string long_to_string(long value, std::ios_base::fmtflags base)
{
    std::string text;
    const std::ios_base::fmtflags field = base & std::ios_base::basefield;
    if (field == std::ios_base::hex)
        string_printf(text, "%lX", static_cast<unsigned long>(value));
    else if (field == std::ios_base::oct)
        string_printf(text, "%lo", static_cast<unsigned long>(value));
    else
        string_printf(text, "%ld", value);
    return text;
}
