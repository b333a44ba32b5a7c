#include "container_import/kc_base64.h"

#include "algorithms/base64.h"
#include "algorithms/secure_memory.h"
#include "engine/memory.h"
#include "utlib/strings.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The sextet of an alphabet character, or 0 for "="; bit 8 is set for any
// other byte. Plain values and key material pass here, so the mapping is
// arithmetic on masks, with no branch or table index depending on c.
unsigned sextet(unsigned char ch)
{
    const unsigned c = ch;
    // All ones when lo <= c <= hi, else zero.
    auto in = [c](unsigned lo, unsigned hi) {
        return 0u - (((c - lo) >> 31 ^ 1u) & ((hi - c) >> 31 ^ 1u));
    };
    const unsigned upper = in('A', 'Z');
    const unsigned lower = in('a', 'z');
    const unsigned digit = in('0', '9');
    const unsigned plus = in('+', '+');
    const unsigned slash = in('/', '/');
    const unsigned pad = in('=', '=');
    const unsigned value = (upper & (c - 'A')) | (lower & (c - 'a' + 26)) |
                           (digit & (c - '0' + 52)) | (plus & 62u) | (slash & 63u);
    const unsigned known = upper | lower | digit | plus | slash | pad;
    return (value & 0x3fu) | (~known & 0x100u);
}

} // namespace

char *base64_encode_alloc(const unsigned char *data, unsigned len)
{
    if (data == nullptr || len == 0 || len > static_cast<unsigned>(INT_MAX) / 4 * 3 - 3)
        return nullptr;
    const int n = static_cast<int>(len);
    int size = 4 * ((n + 2) / 3) + 1;
    char *text = static_cast<char *>(alloc_zeroed(static_cast<std::size_t>(size)));
    if (base64_encode(text, &size, data, n) != 0) {
        std::free(text);
        return nullptr;
    }
    return text;
}

unsigned char *base64_decode_alloc(const char *text, unsigned len, uint32_t *out_len)
{
    if (text == nullptr || len == 0 || len % 4 != 0 || strnlen(text, len) < len)
        return nullptr;
    unsigned fault = 0;
    for (unsigned i = 0; i < len; i++)
        fault |= sextet(static_cast<unsigned char>(text[i]));
    if ((fault & 0x100u) != 0)
        return nullptr;
    unsigned pad = 0;
    if (text[len - 1] == '=')
        pad = text[len - 2] == '=' ? 2 : 1;
    const std::size_t size = static_cast<std::size_t>(len) / 4 * 3 - pad;
    unsigned char *out = static_cast<unsigned char *>(alloc_zeroed(size));
    std::size_t n = 0;
    for (unsigned i = 0; i < len; i += 4) {
        uint32_t group = 0;
        for (unsigned k = 0; k < 4; k++)
            group = group << 6 | (sextet(static_cast<unsigned char>(text[i + k])) & 0x3fu);
        for (int shift = 16; shift >= 0 && n < size; shift -= 8)
            out[n++] = static_cast<unsigned char>(group >> shift);
    }
    if (out_len != nullptr)
        *out_len = static_cast<uint32_t>(size);
    return out;
}

unsigned char *base64_decode_text(const char *text, int len, uint32_t *out_len)
{
    if (text == nullptr || text[0] == '\0' || len <= 0)
        return nullptr;
    std::string whole(text, strnlen(text, static_cast<std::size_t>(len)));
    std::string joined;
    joined.reserve(whole.size());
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('\n', start);
        if (end == std::string::npos)
            end = whole.size();
        std::string line = whole.substr(start, end - start);
        trim(line, default_blanks);
        joined += line;
        secure_wipe(line.data(), line.size());
        start = end + 1;
    }
    unsigned char *out = nullptr;
    if (!joined.empty() && joined.size() <= UINT_MAX)
        out = base64_decode_alloc(joined.c_str(), static_cast<unsigned>(joined.size()), out_len);
    // Plain values are secrets in base64: no copy of them stays behind.
    secure_wipe(whole.data(), whole.size());
    secure_wipe(joined.data(), joined.size());
    return out;
}

char *base64_encode_lines(const unsigned char *data, int len)
{
    if (data == nullptr || len <= 0)
        return nullptr;
    char *flat = base64_encode_alloc(data, static_cast<unsigned>(len));
    if (flat == nullptr)
        return nullptr;
    const std::size_t n = std::strlen(flat);
    std::string lines;
    lines.reserve(n + n / 64);
    for (std::size_t i = 0; i < n; i += 64) {
        const std::size_t count = n - i < 64 ? n - i : 64;
        lines.append(flat + i, count);
        if (count == 64)
            lines += '\n';
    }
    secure_wipe(flat, n);
    std::free(flat);
    char *out = dup_string(lines.c_str());
    secure_wipe(lines.data(), lines.size());
    return out;
}
