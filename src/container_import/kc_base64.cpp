#include "container_import/kc_base64.h"

#include "algorithms/base64.h"
#include "algorithms/secure_memory.h"
#include "container_import/text_buffer.h"
#include "engine/memory.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Sixteen lanes of bytes; a comparison yields all ones or zeros per lane.
typedef uint8_t lanes __attribute__((vector_size(16)));

// The sextets of 16 characters (0 for "="), with all ones in fault's lane of
// any character outside the alphabet, and of an "=" outside the lanes of
// pad (the padding at the very end). Plain values and key material pass
// here, so the mapping is arithmetic on masks, with no branch or table
// index depending on a character.
void sextets(const unsigned char in[16], unsigned char out[16], const lanes &pad_at, lanes &fault)
{
    lanes c;
    std::memcpy(&c, in, 16);
    const lanes upper = (lanes)(c >= 'A') & (lanes)(c <= 'Z');
    const lanes lower = (lanes)(c >= 'a') & (lanes)(c <= 'z');
    const lanes digit = (lanes)(c >= '0') & (lanes)(c <= '9');
    const lanes plus = (lanes)(c == '+');
    const lanes slash = (lanes)(c == '/');
    const lanes pad = (lanes)(c == '=');
    const lanes v = (upper & (c - 'A')) | (lower & (c - ('a' - 26))) | (digit & (c + (52 - '0'))) |
                    (plus & 62) | (slash & 63);
    fault |= ~(upper | lower | digit | plus | slash | (pad & pad_at));
    std::memcpy(out, &v, 16);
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
    unsigned pad = 0;
    if (text[len - 1] == '=')
        pad = text[len - 2] == '=' ? 2 : 1;
    const std::size_t size = static_cast<std::size_t>(len) / 4 * 3 - pad;
    unsigned char *out = static_cast<unsigned char *>(alloc_zeroed(size));
    // One pass, 16 characters at a time: the fault lanes gather while the
    // text decodes, and a faulty text's bytes are wiped before they go. A
    // short last chunk is filled with "A", which is no fault.
    unsigned char chunk[16], values[16];
    lanes fault = {};
    std::size_t n = 0;
    for (unsigned i = 0; i < len; i += 16) {
        const unsigned count = len - i < 16 ? len - i : 16;
        std::memset(chunk, 'A', sizeof chunk);
        std::memcpy(chunk, text + i, count);
        // The padding lies in the last group, so in the last chunk; an "="
        // anywhere else would decode as zero bits, giving other bytes.
        lanes pad_at = {};
        if (i + count == len)
            for (unsigned k = count - pad; k < count; k++)
                pad_at[k] = 0xFF;
        sextets(chunk, values, pad_at, fault);
        for (unsigned k = 0; k < count; k += 4) {
            const uint32_t group = uint32_t{values[k]} << 18 | uint32_t{values[k + 1]} << 12 |
                                   uint32_t{values[k + 2]} << 6 | values[k + 3];
            for (int shift = 16; shift >= 0 && n < size; shift -= 8)
                out[n++] = static_cast<unsigned char>(group >> shift);
        }
    }
    secure_wipe(chunk, sizeof chunk);
    secure_wipe(values, sizeof values);
    uint64_t halves[2];
    std::memcpy(halves, &fault, sizeof halves);
    if ((halves[0] | halves[1]) != 0) {
        secure_wipe(out, size);
        std::free(out);
        return nullptr;
    }
    if (out_len != nullptr)
        *out_len = static_cast<uint32_t>(size);
    return out;
}

unsigned char *base64_decode_text(const char *text, int len, uint32_t *out_len)
{
    if (text == nullptr || text[0] == '\0' || len <= 0)
        return nullptr;
    const std::size_t n = strnlen(text, static_cast<std::size_t>(len));
    bool any_blank = false;
    for (std::size_t i = 0; i < n && !any_blank; i++)
        any_blank = is_text_blank(text[i]);
    if (!any_blank)
        return n <= UINT_MAX ? base64_decode_alloc(text, static_cast<unsigned>(n), out_len)
                             : nullptr;
    // Every line (split at "\n") trimmed, the lines joined. Plain values are
    // secrets in base64: the joined copy is wiped.
    char *joined = static_cast<char *>(alloc_zeroed(n));
    std::size_t used = 0;
    for (std::size_t start = 0; start <= n;) {
        std::size_t end = start;
        while (end < n && text[end] != '\n')
            end++;
        std::size_t b = start, e = end;
        while (b < e && is_text_blank(text[b]))
            b++;
        while (e > b && is_text_blank(text[e - 1]))
            e--;
        std::memcpy(joined + used, text + b, e - b);
        used += e - b;
        start = end + 1;
    }
    unsigned char *out = nullptr;
    if (used != 0 && used <= UINT_MAX)
        out = base64_decode_alloc(joined, static_cast<unsigned>(used), out_len);
    secure_wipe(joined, n);
    std::free(joined);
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
