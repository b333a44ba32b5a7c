// Pieces shared by the three challenge-response engines (OCRA, draft OCRA,
// SM3 challenge suite): suite tokens, question rules, random questions, the
// key slot and the order of a verification search.
#ifndef VARNOK_ALGORITHMS_CHALLENGE_SUITE_H
#define VARNOK_ALGORITHMS_CHALLENGE_SUITE_H

#include <cstdint>

// Longest kept key, question buffer and suite question.
constexpr uint32_t CHALLENGE_KEY_MAX = 128;
constexpr uint32_t CHALLENGE_Q_FIELD = 128;
constexpr uint32_t CHALLENGE_Q_MIN = 4;
constexpr uint32_t CHALLENGE_Q_MAX = 64;

// One token of a split text; it points into that text and is not
// NUL-terminated.
struct suite_token {
    const char *start;
    uint32_t length;
};

// Called for each stored token with its position (from 1); -1 stops the
// split.
typedef int (*split_token_fn)(suite_token *token, uint32_t position, void *context);

// Cuts text at the characters of delimiters and returns the number of
// tokens in it (0 for a NULL or empty text, or when the callback stopped the
// split). At most max tokens are stored in tokens[] and passed to the
// callback; the rest are only counted. With one delimiter every delimiter
// ends a token; with several, a run of them after a token counts as one. A
// delimiter at the start or the end gives an empty first or last token. A
// NULL or empty delimiter set splits at blanks and tabs, skipping leading
// ones and giving no token for trailing ones.
uint32_t split_tokens(const char *text, const char *delimiters, suite_token *tokens, uint32_t max,
                      split_token_fn callback, void *context);

// Removes every '.' from the first len bytes of buf in place and returns the
// new length.
uint32_t strip_dots(char *buf, uint32_t len);

// Question formats.
enum : uint32_t {
    OCRA_QUESTION_NONE = 0,
    OCRA_QUESTION_NUMERIC = 1,
    OCRA_QUESTION_ALNUM = 2,
    OCRA_QUESTION_HEX = 3,
};

// Splits a suite text at '-' and ':' (runs counting as one), checking each
// of the first max tokens with the callback; 0 when every token passed and
// there are min to max of them (max at most 10), else -1.
int split_suite(const char *text, uint32_t min, uint32_t max, split_token_fn check, void *context);

// 1 when the token is word, ignoring the case of letters.
int suite_token_is(const suite_token *t, const char *word);

// "4" to "9" or "10".
int parse_digits_token(const suite_token *t, uint32_t *digits);
// Q, then A, N or H, then two digits giving a maximum of 4 to 64.
int parse_question_token(const suite_token *t, uint32_t *format, uint32_t *q_max);
// "C" (setting *has_counter) or a question token: the token after the
// digits of every suite.
int parse_counter_or_question(const suite_token *t, uint32_t *has_counter, uint32_t *format,
                              uint32_t *q_max);
// T, then groups of a number and a unit (S, M, H) summed into the step;
// digits without a unit add nothing. A total of 0 or above 2^32 - 1 is
// refused.
int parse_time_token(const suite_token *t, uint32_t *step);

// 0 when every one of the len characters belongs to the format (digits,
// letters and digits, hexadecimal digits; '.' in all of them); -1 otherwise
// and always for a suite without question.
int check_question_chars(uint32_t format, const char *q, uint32_t len);

// The checks of setting (append 0) or appending (append 1) a question of
// len characters when q_len are held: 4 to 64 characters of the format.
// *take receives how many to take: len for a set; for an append at most
// what is left of the 128 and at most q_max. -1 to refuse.
int question_take(uint32_t format, uint32_t q_max, uint32_t q_len, const char *q, uint32_t len,
                  int append, uint32_t *take);

// The length rule of random questions: q_max for NULL; 0 or above q_max
// give q_max and 1 to 3 give 4, written back.
uint32_t random_question_length(uint32_t q_max, uint32_t *len);

// How numeric random questions are drawn: six digits from each four bytes,
// or one digit from each byte taken modulo 10.
enum random_digits_mode { RANDOM_DIGITS_GROUPED, RANDOM_DIGITS_BYTEWISE };

// n random characters of the format (A: 62 letters and digits, H:
// lowercase hexadecimal, N: digits) and a NUL into out. -1, with out left
// as the empty text, when the format has no question or the random
// generator fails.
int random_question(uint32_t format, random_digits_mode mode, char *out, uint32_t n);

// Replaces the key kept in key[CHALLENGE_KEY_MAX] by min(len, 128) bytes of
// k; -1 for a NULL k or len 0.
int challenge_set_key(uint8_t *key, uint32_t *key_len, const uint8_t *k, uint32_t len);

// One verification search: C from c0 to c0 + counter_window, and for each C
// T = t0, t0 - 1, t0 + 1, ... down to t0 - time_window / 2 and up to
// t0 + time_window / 2. Without a counter C stays c0; without time T stays
// t0.
struct challenge_window {
    int has_counter;
    uint64_t c0;
    uint32_t counter_window;
    int has_time;
    uint64_t t0;
    uint32_t time_window;
};

// Tries one candidate; 1 when it matches.
typedef int (*challenge_try_fn)(void *context, uint64_t counter, uint64_t time);

// 0 at the first match, -1 when no candidate matched; the last candidate
// tried is the last one passed to try_fn.
int challenge_search(const challenge_window *w, challenge_try_fn try_fn, void *context);

#endif
