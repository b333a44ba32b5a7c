/*
 * Collects text in a growable buffer that stays NUL-terminated, and turns finished texts into
 * trimmed views, copies and checked numbers. The append calls measure first, have text_buffer_grow
 * make the room, and only then let put write, so a refused append leaves the buffer as it was.
 * Growth frees the old block, so appended bytes must not lie inside the buffer itself. The views
 * of trim_view borrow the caller's text and feed parse_decimal and parse_signed_decimal, which
 * work by length and need no NUL.
 */
#include <openssl/crypto.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "container_import/result_codes.h"
#include "container_import/text_buffer.h"
#include "engine/memory.h"

// Element texts may be secrets (a plain Secret), so every byte the buffer
// ever held is wiped before its memory is reused or released; "touched"
// bounds that work by what was written instead of the whole capacity.

text_buffer *text_buffer_new(std::size_t capacity)
{
    if (capacity == 0)
        capacity = 1;
    text_buffer *b = static_cast<text_buffer *>(alloc_zeroed(sizeof(text_buffer)));
    b->data = static_cast<char *>(alloc_zeroed(capacity));
    // The zeroed block already holds the NUL at data[0], so an empty buffer starts with one byte
    // used and one touched.
    b->used = 1;
    b->capacity = capacity;
    b->limit = XML_MAX_ELEMENT_TEXT + 1;
    b->touched = 1;
    return b;
}

text_buffer *text_buffer_new_default()
{
    return text_buffer_new(XML_TEXT_BUFFER_DEFAULT);
}

int text_buffer_grow(text_buffer *b, std::size_t need)
{
    if (need > b->limit)
        return KC_TEXT_TOO_LONG;
    if (need <= b->capacity)
        return KC_OK;
    // The result is at least one byte above need: 100 gives 512, while 512 gives 1024.
    std::size_t capacity = (need & ~std::size_t(511)) + 512;
    char *data = static_cast<char *>(alloc_zeroed(capacity));
    // Copies touched bytes, not just used ones, so that touched stays true for the new block and a
    // later wipe covers the same range.
    std::memcpy(data, b->data, b->touched);
    OPENSSL_cleanse(b->data, b->touched);
    std::free(b->data);
    b->data = data;
    b->capacity = capacity;
    return KC_OK;
}

namespace {

// Needs room for used + len bytes, which the callers get from text_buffer_grow. The first new byte
// overwrites the old NUL: with "ab" held, used is 3 and writing starts at index 2.
void put(text_buffer *b, const char *bytes, std::size_t len)
{
    std::memcpy(b->data + b->used - 1, bytes, len);
    b->used += len;
    b->data[b->used - 1] = '\0';
    if (b->used > b->touched)
        b->touched = b->used;
}

} // namespace

int text_buffer_append(text_buffer *b, const char *bytes, std::size_t len)
{
    if (len == 0)
        return KC_OK;
    // Keeps used + len from wrapping around before text_buffer_grow compares the sum with the
    // limit.
    if (len > b->limit)
        return KC_TEXT_TOO_LONG;
    int rc = text_buffer_grow(b, b->used + len);
    if (rc != KC_OK)
        return rc;
    put(b, bytes, len);
    return KC_OK;
}

int text_buffer_append_str(text_buffer *b, const char *text)
{
    return text == nullptr ? KC_OK : text_buffer_append(b, text, std::strlen(text));
}

int text_buffer_append_list(text_buffer *b, const char *text, ...)
{
    // Two passes over the list: the first only measures, so one text too many leaves nothing half
    // appended. The test inside the loop stops the sum soon after it passes the limit.
    std::size_t total = 0;
    va_list ap;
    va_start(ap, text);
    for (const char *t = text; t != nullptr; t = va_arg(ap, const char *)) {
        total += std::strlen(t);
        if (total > b->limit) {
            va_end(ap);
            return KC_TEXT_TOO_LONG;
        }
    }
    va_end(ap);
    int rc = text_buffer_grow(b, b->used + total);
    if (rc != KC_OK)
        return rc;
    va_start(ap, text);
    for (const char *t = text; t != nullptr; t = va_arg(ap, const char *))
        put(b, t, std::strlen(t));
    va_end(ap);
    return KC_OK;
}

void text_buffer_reset(text_buffer *b)
{
    // Only the NUL was ever written when touched is 1.
    if (b->touched > 1)
        OPENSSL_cleanse(b->data, b->touched);
    b->used = 1;
    b->touched = 1;
}

void text_buffer_free(text_buffer *b)
{
    if (b == nullptr)
        return;
    OPENSSL_cleanse(b->data, b->touched);
    std::free(b->data);
    std::free(b);
}

void text_buffer_sync_length(text_buffer *b)
{
    // For data written straight into the buffer. Looking at no more than capacity - 1 bytes leaves
    // room for the NUL when none is found.
    b->used = strnlen(b->data, b->capacity - 1) + 1;
    b->data[b->used - 1] = '\0';
    if (b->used > b->touched)
        b->touched = b->used;
}

trimmed trim_view(const char *text)
{
    if (text == nullptr)
        return {"", 0};
    std::size_t len = std::strlen(text);
    std::size_t first = 0;
    while (first < len && is_text_blank(text[first]))
        ++first;
    // In a text of blanks only, first has already reached len, so this loop does not run and the
    // view is empty.
    while (len > first && is_text_blank(text[len - 1]))
        --len;
    return {text + first, len - first};
}

char *dup_bytes(const char *src, std::size_t len)
{
    if (src == nullptr || len == 0 || src[0] == '\0')
        return nullptr;
    char *copy = static_cast<char *>(alloc_zeroed(len + 1));
    std::memcpy(copy, src, len);
    return copy;
}

int is_decimal_text(const char *text)
{
    if (text == nullptr || text[0] == '\0')
        return 0;
    for (const char *p = text; *p != '\0'; ++p)
        if (*p < '0' || *p > '9')
            return 0;
    return 1;
}

bool parse_decimal(trimmed text, uint64_t max, uint64_t *out)
{
    if (text.len == 0)
        return false;
    uint64_t value = 0;
    for (std::size_t i = 0; i < text.len; i++) {
        if (text.begin[i] < '0' || text.begin[i] > '9')
            return false;
        const auto digit = static_cast<uint64_t>(text.begin[i] - '0');
        // Tests before multiplying, so value never wraps. With max 255 and value 25, a digit 5
        // passes since (255 - 5) / 10 is 25, but a digit 6 gives 24 and is refused. The test of
        // digit keeps max - digit from going below 0.
        if (digit > max || value > (max - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    *out = value;
    return true;
}

bool parse_signed_decimal(trimmed text, int64_t max, bool negatives, int64_t *out)
{
    const bool negative = text.len != 0 && text.begin[0] == '-';
    if (text.len != 0 && (negative || text.begin[0] == '+'))
        text = {text.begin + 1, text.len - 1};
    // The negative side reaches one further: with max 127, "-128" is accepted and "128" is not.
    // When negatives are refused the limit is 0, so "-0" still passes.
    const uint64_t limit =
        negative ? (negatives ? static_cast<uint64_t>(max) + 1 : 0) : static_cast<uint64_t>(max);
    uint64_t magnitude = 0;
    if (max < 0 || !parse_decimal(text, limit, &magnitude))
        return false;
    *out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}
