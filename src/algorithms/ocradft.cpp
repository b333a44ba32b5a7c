/*
 * Gives callers a null-tolerant handle around one ocra_input, which holds the suite, the key and
 * the DataInput message. A suite is parsed into a local first and installed only when it parses
 * and its DataInput fits; the setters then write counter, time, PIN, session and question into
 * that input, and compute or verify runs over it. The question calls take their format and maximum
 * length from the installed suite, so the suite has to be set before the question. q_len counts
 * the question characters held and moves only after a successful write.
 */
#include "algorithms/ocradft.h"

#include "algorithms/ocra_input.h"
#include "algorithms/secure_memory.h"

#include <cstdlib>

struct ocradft_handle {
    ocra_input in;
};

namespace {

// Writes question characters into Q at position at.
int write_question(ocradft_handle *h, uint32_t at, const char *chars, uint32_t n)
{
    // Filling the field exactly is allowed; one character more is refused before anything is
    // written, since the bytes after Q belong to the next part of DataInput.
    if (at + n > CHALLENGE_Q_FIELD)
        return -1;
    return ocra_input_write(&h->in, ocra_offset_question(&h->in.suite) + at, chars, n);
}

} // namespace

ocradft_handle *ocradft_new(const char *suite, const uint8_t *key, uint32_t key_len)
{
    // Zeroed memory gives the handle an empty suite, no key and no buffer, so the failure path
    // below can pass it to ocradft_free at any point.
    ocradft_handle *h = static_cast<ocradft_handle *>(std::calloc(1, sizeof(ocradft_handle)));
    if (h == nullptr)
        return nullptr;
    // A null suite is accepted and leaves the suite to a later ocradft_set_suite; a suite that is
    // given but refused means no handle at all.
    if (suite != nullptr && ocradft_set_suite(h, suite) != 0) {
        ocradft_free(h);
        return nullptr;
    }
    if (key != nullptr && key_len > 0)
        challenge_set_key(h->in.key, &h->in.key_len, key, key_len);
    return h;
}

void ocradft_free(ocradft_handle *h)
{
    if (h == nullptr)
        return;
    // The release comes before the wipe, because the wipe also zeroes the fields that the release
    // works from.
    ocra_input_release(&h->in);
    secure_wipe(h, sizeof *h);
    std::free(h);
}

int ocradft_set_key(ocradft_handle *h, const uint8_t *key, uint32_t key_len)
{
    return h != nullptr ? challenge_set_key(h->in.key, &h->in.key_len, key, key_len) : -1;
}

int ocradft_set_suite(ocradft_handle *h, const char *suite)
{
    if (h == nullptr)
        return -1;
    ocra_suite s;
    // The buffer is grown only after the parse succeeds, as data_input_len is read from the parsed
    // suite. On either failure the earlier suite is cleared too, so a handle never goes on
    // computing under a suite the caller meant to replace.
    if (ocra_parse_suite(suite, &s) != 0 || ocra_input_expand(&h->in, s.data_input_len) != 0) {
        ocra_input_clear_suite(&h->in);
        return -1;
    }
    ocra_input_install(&h->in, &s, suite, 1);
    return 0;
}

int ocradft_reparse_suite(ocradft_handle *h, const char *suite)
{
    if (h == nullptr)
        return -1;
    ocra_suite s;
    // Unlike ocradft_set_suite, this never grows the buffer: a suite whose DataInput is longer
    // than the present capacity is refused, and the current suite is cleared. With a capacity of
    // 128, a suite needing 129 bytes fails here.
    if (ocra_parse_suite(suite, &s) != 0 || s.data_input_len > h->in.capacity) {
        ocra_input_clear_suite(&h->in);
        return -1;
    }
    ocra_input_install(&h->in, &s, suite, 0);
    return 0;
}

int ocradft_has_counter(const ocradft_handle *h)
{
    return h != nullptr && h->in.suite.has_counter;
}

int ocradft_has_pin(const ocradft_handle *h)
{
    return h != nullptr && h->in.suite.has_pin;
}

int ocradft_has_session(const ocradft_handle *h)
{
    return h != nullptr && h->in.suite.has_session;
}

int ocradft_has_time(const ocradft_handle *h)
{
    return h != nullptr && h->in.suite.has_time;
}

uint32_t ocradft_get_time_step(const ocradft_handle *h)
{
    // The numeric getters answer 0 for a null handle, which a caller can't tell apart from a
    // stored 0.
    return h != nullptr ? h->in.suite.time_step : 0;
}

uint32_t ocradft_get_question_format(const ocradft_handle *h)
{
    return h != nullptr ? h->in.suite.q_format : 0;
}

uint32_t ocradft_get_digits(const ocradft_handle *h)
{
    return h != nullptr ? h->in.suite.digits : 0;
}

int ocradft_set_counter(ocradft_handle *h, uint64_t counter)
{
    return h != nullptr ? ocra_input_set_counter(&h->in, counter) : -1;
}

uint64_t ocradft_get_counter(const ocradft_handle *h)
{
    return h != nullptr ? ocra_input_get_counter(&h->in) : 0;
}

int ocradft_set_time(ocradft_handle *h, uint64_t seconds)
{
    return h != nullptr ? ocra_input_set_time(&h->in, seconds) : -1;
}

uint64_t ocradft_get_time(const ocradft_handle *h)
{
    return h != nullptr ? ocra_input_get_time(&h->in) : 0;
}

int ocradft_set_pin(ocradft_handle *h, const char *pin)
{
    return h != nullptr ? ocra_input_set_pin(&h->in, pin) : -1;
}

int ocradft_set_session(ocradft_handle *h, const uint8_t *data, uint32_t len)
{
    return h != nullptr ? ocra_input_set_session(&h->in, data, len) : -1;
}

int ocradft_set_question(ocradft_handle *h, const char *question, uint32_t len)
{
    uint32_t n;
    // The check runs before the clear, so a question that is refused leaves the earlier one in
    // place. n is the number of characters to store and is set for use only when question_take
    // answers 0.
    if (h == nullptr || question_take(h->in.suite.q_format, h->in.suite.q_max, h->in.q_len, question, len, 0, &n) != 0)
        return -1;
    // A write covers just n characters, so the old question goes first; otherwise the tail of a
    // longer one would stay behind a shorter one. It also sets q_len to 0, which is what remains
    // if the write fails.
    ocradft_clear_question(h);
    if (write_question(h, 0, question, n) != 0)
        return -1;
    h->in.q_len = n;
    return 0;
}

int ocradft_append_question(ocradft_handle *h, const char *piece, uint32_t len)
{
    uint32_t n;
    // The order matters: n is read by write_question only once question_take has accepted the
    // piece. With 4 characters held and a piece of 3, the piece lands at positions 4 to 6 and
    // q_len becomes 7; on failure q_len keeps its value.
    if (h == nullptr || question_take(h->in.suite.q_format, h->in.suite.q_max, h->in.q_len, piece, len, 1, &n) != 0 ||
        write_question(h, h->in.q_len, piece, n) != 0)
        return -1;
    h->in.q_len += n;
    return 0;
}

void ocradft_clear_question(ocradft_handle *h)
{
    if (h == nullptr)
        return;
    h->in.q_len = 0;
    ocra_input_clear_question(&h->in);
}

char *ocradft_compute(ocradft_handle *h, char *out, int *digits_out)
{
    if (h == nullptr || out == nullptr)
        return nullptr;
    ocra_input_compute(&h->in, out);
    if (digits_out != nullptr)
        *digits_out = static_cast<int>(h->in.suite.digits);
    return out;
}

int ocradft_verify(ocradft_handle *h, uint32_t counter_window, uint32_t time_window,
                   const char *response)
{
    return h != nullptr ? ocra_input_verify(&h->in, counter_window, time_window, response) : -1;
}

char *ocradft_gen_question(ocradft_handle *h, char *out, uint32_t *len)
{
    // The suite's maximum is checked against both limits before a random length is drawn from it.
    if (h == nullptr || out == nullptr || h->in.suite.q_max < CHALLENGE_Q_MIN ||
        h->in.suite.q_max > CHALLENGE_Q_MAX)
        return nullptr;
    uint32_t n = random_question_length(h->in.suite.q_max, len);
    if (random_question(h->in.suite.q_format, RANDOM_DIGITS_BYTEWISE, out, n) != 0)
        return nullptr;
    // The text is generated in the caller's buffer first, so a failed draw leaves the handle's
    // earlier question untouched. From here the steps match ocradft_set_question, and the new
    // question is the one the next compute uses.
    ocradft_clear_question(h);
    if (write_question(h, 0, out, n) != 0)
        return nullptr;
    h->in.q_len = n;
    return out;
}
