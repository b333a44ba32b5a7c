/*
 * Computes and checks Luhn digits over text walked from its last character to its first. luhn_sum
 * does the work for both the one-shot and the incremental functions; its double_next flag carries
 * the alternation from digit to digit and, in luhn_state, from chunk to chunk.
 */
#include "algorithms/luhn.h"

namespace {

uint32_t char_value(char c)
{
    if (c >= '1' && c <= '9')
        return static_cast<uint32_t>(c - '0');
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint32_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'z')
        return static_cast<uint32_t>(c - 'a' + 10);
    return 0;
}

uint32_t feed_digit(uint32_t d, int32_t *double_next)
{
    if (*double_next) {
        d *= 2;
        // Subtracting 9 adds the two digits of the product: 7 doubles to 14 and becomes 5, which
        // is 1 + 4.
        if (d > 9)
            d -= 9;
    }
    *double_next = !*double_next;
    return d;
}

int digit_for(int32_t sum)
{
    // A wrapped sum can be negative as int32_t, and its remainder then needs shifting into 0 to 9.
    // A sum of 67 gives 3, and the outer % 10 turns 10 into 0.
    int r = sum % 10;
    if (r < 0)
        r += 10;
    return (10 - r) % 10;
}

bool is_empty(const char *text, uint32_t len)
{
    return text == nullptr || len == 0 || text[0] == '\0';
}

} // namespace

int32_t luhn_sum(int32_t *double_next, const char *text, uint32_t len)
{
    // Unsigned, so that an absurdly long text cannot overflow into UB.
    uint32_t sum = 0;
    for (uint32_t i = len; i > 0; i--) {
        uint32_t v = char_value(text[i - 1]);
        // 'Z' is 35 and feeds 5, then 3, so a letter flips the doubling flag twice.
        sum += feed_digit(v % 10, double_next);
        if (v >= 10)
            sum += feed_digit(v / 10, double_next);
    }
    return static_cast<int32_t>(sum);
}

int luhn_check(const char *text, uint32_t len)
{
    if (is_empty(text, len) || len < 2)
        return -1;
    int32_t double_next = 0;
    return luhn_sum(&double_next, text, len) % 10 == 0 ? 0 : -1;
}

int luhn_check_digit(const char *text, uint32_t len)
{
    if (is_empty(text, len))
        return -1;
    // Doubling starts at once because the digit to be appended will take the last, undoubled
    // place.
    int32_t double_next = 1;
    return digit_for(luhn_sum(&double_next, text, len));
}

void luhn_init(luhn_state *st)
{
    if (st == nullptr)
        return;
    st->double_next = 1;
    st->sum = 0;
}

void luhn_update(luhn_state *st, const char *text, uint32_t len)
{
    if (st == nullptr || is_empty(text, len))
        return;
    uint32_t part = static_cast<uint32_t>(luhn_sum(&st->double_next, text, len));
    st->sum = static_cast<int32_t>(static_cast<uint32_t>(st->sum) + part);
}

int luhn_final(const luhn_state *st)
{
    if (st == nullptr)
        return -1;
    return digit_for(st->sum);
}
