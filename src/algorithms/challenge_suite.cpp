#include "algorithms/challenge_suite.h"

#include "algorithms/ascii_case.h"
#include "algorithms/byte_order.h"
#include "algorithms/secure_memory.h"

#include <openssl/rand.h>

#include <cstring>

namespace {

constexpr uint32_t SUITE_TOKENS_LIMIT = 10;

// The character set of random questions: A uses all 62, H the first 16
// (lowercase hexadecimal), N the first 10.
const char QUESTION_CHARS[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// strchr also finds the terminating NUL of set, so c must not be NUL; split_tokens tests for the
// end of the text first.
int is_delimiter(char c, const char *set)
{
    return std::strchr(set, c) != nullptr;
}

int is_digit(char c)
{
    return c >= '0' && c <= '9';
}

int is_alnum(char c)
{
    char l = ascii_lower(c);
    return is_digit(c) || (l >= 'a' && l <= 'z');
}

int is_hex(char c)
{
    char l = ascii_lower(c);
    return is_digit(c) || (l >= 'a' && l <= 'f');
}

int fill_random(uint8_t *buf, uint32_t n)
{
    return RAND_bytes(buf, static_cast<int>(n)) == 1 ? 0 : -1;
}

// Six digits per four random bytes; a last group of r < 6 digits takes its
// word modulo 10^r.
int random_digit_groups(char *out, uint32_t n)
{
    // Room for 11 groups, 44 bytes, which covers n up to 64; random_question refuses a larger n
    // before coming here.
    uint8_t bytes[4 * ((CHALLENGE_Q_MAX + 5) / 6)];
    uint32_t groups = (n + 5) / 6;
    if (fill_random(bytes, 4 * groups) != 0)
        return -1;
    for (uint32_t g = 0; g < groups; g++) {
        uint32_t word = load_be32(bytes + 4 * g);
        // For n = 8 the second group has r = 2, so its word is taken modulo 100.
        uint32_t r = n - 6 * g < 6 ? n - 6 * g : 6;
        uint32_t modulus = 1;
        for (uint32_t i = 0; i < r; i++)
            modulus *= 10;
        word %= modulus;
        // Filling from the right keeps leading zeros: 42 in a full group becomes "000042".
        for (uint32_t i = r; i > 0; i--) {
            out[6 * g + i - 1] = static_cast<char>('0' + word % 10);
            word /= 10;
        }
    }
    return 0;
}

} // namespace

uint32_t split_tokens(const char *text, const char *delimiters, suite_token *tokens, uint32_t max,
                      split_token_fn callback, void *context)
{
    if (text == nullptr || text[0] == '\0')
        return 0;
    int blank_mode = delimiters == nullptr || delimiters[0] == '\0';
    if (blank_mode) {
        delimiters = " \t";
        while (*text == ' ' || *text == '\t')
            text++;
        if (*text == '\0')
            return 0;
    }
    // With "-:" the text "a--b" gives "a" and "b"; with "-" alone it gives "a", an empty token and
    // "b". The blank mode set has two characters, so runs count as one there too.
    int runs = delimiters[1] != '\0';
    const char *p = text;
    uint32_t count = 0;
    for (;;) {
        const char *start = p;
        while (*p != '\0' && !is_delimiter(*p, delimiters))
            p++;
        count++;
        // Counting goes on past max without storing, which protects tokens[] and still lets the
        // caller see that there were too many.
        if (count <= max) {
            suite_token *t = &tokens[count - 1];
            t->start = start;
            t->length = static_cast<uint32_t>(p - start);
            if (callback != nullptr && callback(t, count, context) == -1)
                return 0;
        }
        if (*p == '\0')
            return count;
        p++;
        if (runs) {
            while (*p != '\0' && is_delimiter(*p, delimiters))
                p++;
        }
        if (*p == '\0' && blank_mode)
            return count;
        // Otherwise a delimiter at the very end leaves an empty last token,
        // which the next round stores.
    }
}

// n never passes i, so no byte is overwritten before it is read. No NUL is written: "12.34"
// returns 4 and the fifth byte keeps its old '4', so the caller must use the new length.
uint32_t strip_dots(char *buf, uint32_t len)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < len; i++) {
        if (buf[i] != '.')
            buf[n++] = buf[i];
    }
    return n;
}

int split_suite(const char *text, uint32_t min, uint32_t max, split_token_fn check, void *context)
{
    suite_token tokens[SUITE_TOKENS_LIMIT];
    // Must come before the split, since max is what keeps split_tokens inside tokens[].
    if (max > SUITE_TOKENS_LIMIT)
        return -1;
    uint32_t n = split_tokens(text, "-:", tokens, max, check, context);
    // A callback refusal arrives as n = 0, so it is reported as -1 only when min is at least 1.
    return n >= min && n <= max ? 0 : -1;
}

int suite_token_is(const suite_token *t, const char *word)
{
    std::size_t n = std::strlen(word);
    if (t->length != n)
        return 0;
    for (std::size_t i = 0; i < n; i++) {
        if (ascii_lower(t->start[i]) != ascii_lower(word[i]))
            return 0;
    }
    return 1;
}

int parse_digits_token(const suite_token *t, uint32_t *digits)
{
    if (t->length == 1 && t->start[0] >= '4' && t->start[0] <= '9') {
        *digits = static_cast<uint32_t>(t->start[0] - '0');
        return 0;
    }
    if (suite_token_is(t, "10")) {
        *digits = 10;
        return 0;
    }
    return -1;
}

int parse_question_token(const suite_token *t, uint32_t *format, uint32_t *q_max)
{
    if (t->length != 4 || ascii_lower(t->start[0]) != 'q' || !is_digit(t->start[2]) ||
        !is_digit(t->start[3]))
        return -1;
    uint32_t f;
    switch (ascii_lower(t->start[1])) {
    case 'n': f = OCRA_QUESTION_NUMERIC; break;
    case 'a': f = OCRA_QUESTION_ALNUM; break;
    case 'h': f = OCRA_QUESTION_HEX; break;
    default: return -1;
    }
    uint32_t max = static_cast<uint32_t>((t->start[2] - '0') * 10 + (t->start[3] - '0'));
    if (max < CHALLENGE_Q_MIN || max > CHALLENGE_Q_MAX)
        return -1;
    *format = f;
    *q_max = max;
    return 0;
}

int parse_counter_or_question(const suite_token *t, uint32_t *has_counter, uint32_t *format,
                              uint32_t *q_max)
{
    if (suite_token_is(t, "C")) {
        *has_counter = 1;
        return 0;
    }
    return parse_question_token(t, format, q_max);
}

int parse_time_token(const suite_token *t, uint32_t *step)
{
    if (t->length < 2 || ascii_lower(t->start[0]) != 't')
        return -1;
    // Numbers saturate just above the largest step, so that trailing digits
    // without a unit (which add nothing) never overflow and a sum that
    // passes 2^32 - 1 is still seen.
    const uint64_t limit = 0xFFFFFFFFu;
    uint64_t total = 0;
    uint64_t number = 0;
    for (uint32_t i = 1; i < t->length; i++) {
        char c = t->start[i];
        if (is_digit(c)) {
            number = number * 10 + static_cast<uint64_t>(c - '0');
            if (number > limit)
                number = limit + 1;
            continue;
        }
        uint64_t unit;
        switch (ascii_lower(c)) {
        case 's': unit = 1; break;
        case 'm': unit = 60; break;
        case 'h': unit = 3600; break;
        default: return -1;
        }
        total += number * unit;
        number = 0;
        if (total > limit)
            return -1;
    }
    if (total == 0)
        return -1;
    *step = static_cast<uint32_t>(total);
    return 0;
}

int check_question_chars(uint32_t format, const char *q, uint32_t len)
{
    int (*allowed)(char);
    switch (format) {
    case OCRA_QUESTION_NUMERIC: allowed = is_digit; break;
    case OCRA_QUESTION_ALNUM: allowed = is_alnum; break;
    case OCRA_QUESTION_HEX: allowed = is_hex; break;
    default: return -1;
    }
    for (uint32_t i = 0; i < len; i++) {
        if (q[i] != '.' && !allowed(q[i]))
            return -1;
    }
    return 0;
}

// A set is not held to q_max, only to 4 to 64 characters. An append is cut: with 120 held, 20 more
// and a q_max of 64, *take is 8. Only the characters taken are checked against the format.
int question_take(uint32_t format, uint32_t q_max, uint32_t q_len, const char *q, uint32_t len,
                  int append, uint32_t *take)
{
    if (q == nullptr || len < CHALLENGE_Q_MIN || len > CHALLENGE_Q_MAX)
        return -1;
    uint32_t n = len;
    if (append) {
        // Also keeps the subtraction below from wrapping.
        if (q_len >= CHALLENGE_Q_FIELD)
            return -1;
        if (n > CHALLENGE_Q_FIELD - q_len)
            n = CHALLENGE_Q_FIELD - q_len;
        if (n > q_max)
            n = q_max;
    }
    if (check_question_chars(format, q, n) != 0)
        return -1;
    *take = n;
    return 0;
}

uint32_t random_question_length(uint32_t q_max, uint32_t *len)
{
    if (len == nullptr)
        return q_max;
    if (*len == 0 || *len > q_max)
        *len = q_max;
    else if (*len < CHALLENGE_Q_MIN)
        *len = CHALLENGE_Q_MIN;
    return *len;
}

// out needs n + 1 bytes. The empty text is stored first, so the early returns leave it in place.
// mode matters only for the numeric format; the others draw one byte per character.
int random_question(uint32_t format, random_digits_mode mode, char *out, uint32_t n)
{
    out[0] = '\0';
    if (n > CHALLENGE_Q_MAX)
        return -1;
    uint32_t modulus;
    switch (format) {
    case OCRA_QUESTION_NUMERIC: modulus = 10; break;
    case OCRA_QUESTION_ALNUM: modulus = 62; break;
    case OCRA_QUESTION_HEX: modulus = 16; break;
    default: return -1;
    }
    if (format == OCRA_QUESTION_NUMERIC && mode == RANDOM_DIGITS_GROUPED) {
        if (random_digit_groups(out, n) != 0) {
            out[0] = '\0';
            return -1;
        }
    } else {
        uint8_t bytes[CHALLENGE_Q_MAX];
        if (fill_random(bytes, n) != 0)
            return -1;
        // The modulus selects a prefix of QUESTION_CHARS, so the order of that string matters: a
        // byte of 200 gives '0' for N, '8' for H and 'e' for A.
        for (uint32_t i = 0; i < n; i++)
            out[i] = QUESTION_CHARS[bytes[i] % modulus];
    }
    out[n] = '\0';
    return 0;
}

int challenge_set_key(uint8_t *key, uint32_t *key_len, const uint8_t *k, uint32_t len)
{
    if (k == nullptr || len == 0)
        return -1;
    uint32_t n = len < CHALLENGE_KEY_MAX ? len : CHALLENGE_KEY_MAX;
    // The whole slot is wiped first so that a shorter key leaves no tail of the previous one. k
    // must therefore not point into key.
    secure_wipe(key, CHALLENGE_KEY_MAX);
    std::memcpy(key, k, n);
    *key_len = n;
    return 0;
}

int challenge_search(const challenge_window *w, challenge_try_fn try_fn, void *context)
{
    // Widened before adding 1, since a window of 2^32 - 1 would otherwise wrap to no counters at
    // all.
    uint64_t counters = w->has_counter ? static_cast<uint64_t>(w->counter_window) + 1 : 1;
    // An odd window rounds down: 5 tries 2 steps on each side. A counter window of 2 with a time
    // window of 4 makes at most 3 * 5 = 15 calls.
    uint32_t half = w->has_time ? w->time_window / 2 : 0;
    uint64_t c = w->c0;
    // i ends the loop, not c, so the search still finishes if c wraps past 2^64.
    for (uint64_t i = 0; i < counters; i++, c++) {
        if (try_fn(context, c, w->t0))
            return 0;
        for (uint32_t j = 1; j <= half; j++) {
            if (try_fn(context, c, w->t0 - j) || try_fn(context, c, w->t0 + j))
                return 0;
        }
    }
    return -1;
}
