// Luhn (mod 10) check digits extended to letters: '1'-'9' count 1-9, 'A'-'Z'
// and 'a'-'z' count 10-35, every other byte counts 0. A value of two decimal
// digits feeds both, least significant first.
#ifndef VARNOK_ALGORITHMS_LUHN_H
#define VARNOK_ALGORITHMS_LUHN_H

#include <cstdint>

// Incremental form: each chunk is walked from its own last character to its
// first, the chunks in the order given.
struct luhn_state {
    int32_t double_next; // 1 when the next digit is doubled
    int32_t sum;
};

// 0 when the text's last character is its right check digit; -1 when not,
// and for a NULL or empty text or len below 2.
int luhn_check(const char *text, uint32_t len);

// The check digit 0-9 to append to the text, or -1 for a NULL or empty text
// or len 0.
int luhn_check_digit(const char *text, uint32_t len);

// A NULL state is ignored; luhn_final answers -1 for it.
void luhn_init(luhn_state *st);
void luhn_update(luhn_state *st, const char *text, uint32_t len);
int luhn_final(const luhn_state *st);

// The digit sum of len bytes of text, walked backwards; *double_next says
// whether the first digit fed is doubled and is left for the next chunk.
int32_t luhn_sum(int32_t *double_next, const char *text, uint32_t len);

#endif
