/*
 * Implements OCRA handles: a suite text fixes the layout of the DataInput, the setters fill its
 * fields, and compute or verify runs over the result. The ocra_input functions do the field work;
 * this code adds handle ownership and the handling of questions. Numeric and hexadecimal questions
 * wait in question_text and are converted into Q just before each compute or verify, while other
 * formats, and all questions of a draft handle, go straight into Q. q_len counts the question's
 * characters in either place. A suite has to be set before its fields and question can be filled.
 */
#include "algorithms/ocra.h"

#include "algorithms/ocra_input.h"
#include "algorithms/secure_memory.h"

#include <openssl/bn.h>

#include <cstdlib>
#include <cstring>

namespace {

// One byte more than the longest question, for the terminator the conversion writes.
constexpr uint32_t QUESTION_TEXT_SIZE = CHALLENGE_Q_FIELD + 1;

// Whether the handle keeps its questions as text to convert (N and H
// questions of the OCRA engine) rather than in Q.
int keeps_text(const ocra_handle *h, uint32_t format)
{
    return !h->draft && (format == OCRA_QUESTION_NUMERIC || format == OCRA_QUESTION_HEX);
}

// Allocates at the first need and keeps the buffer until ocra_release, so changing suites does not
// lose the text.
int ensure_question_text(ocra_handle *h)
{
    if (h->question_text == nullptr)
        h->question_text = static_cast<char *>(std::calloc(1, QUESTION_TEXT_SIZE));
    return h->question_text != nullptr ? 0 : -1;
}

// Writes n question characters at position at of the question: into the
// question text for N and H suites, straight into Q for the others.
int write_question(ocra_handle *h, uint32_t at, const char *chars, uint32_t n)
{
    if (keeps_text(h, h->in.suite.q_format)) {
        if (h->question_text == nullptr || at + n > CHALLENGE_Q_FIELD)
            return -1;
        std::memcpy(h->question_text + at, chars, n);
        return 0;
    }
    if (at + n > CHALLENGE_Q_FIELD)
        return -1;
    return ocra_input_write(&h->in, ocra_offset_question(&h->in.suite) + at, chars, n);
}

// Shifts a big-endian byte string left by four bits.
void shift_nibble_left(uint8_t *b, uint32_t n)
{
    // Works upwards so that each byte still sees its unshifted right neighbour; 01 23 becomes 12
    // 30. n must be at least 1.
    for (uint32_t i = 0; i + 1 < n; i++)
        b[i] = static_cast<uint8_t>(b[i] << 4 | b[i + 1] >> 4);
    b[n - 1] = static_cast<uint8_t>(b[n - 1] << 4);
}

// Q = the hexadecimal digits of the N or H question's value, left-aligned,
// without leading zeros; all zeros when the text holds no number or 0. -1
// when the big-number arithmetic runs out of memory.
int ocra_convert_question(ocra_handle *h)
{
    uint32_t format = h->in.suite.q_format;
    if (h->in.q_len == 0 || !keeps_text(h, format) || h->question_text == nullptr)
        return 0;
    char *text = h->question_text;
    // The new length is stored back, so a repeated compute or verify converts the same dot-free
    // text. The terminator is needed because the BN parsers read up to a NUL.
    h->in.q_len = strip_dots(text, h->in.q_len);
    text[h->in.q_len] = '\0';
    // Q is emptied first because the new value may be shorter than the previous one, whose tail
    // would otherwise remain. It also leaves zeros for a question of value 0.
    ocra_input_clear_question(&h->in);

    BIGNUM *bn = BN_new();
    if (bn == nullptr)
        return -1;
    int parsed = format == OCRA_QUESTION_NUMERIC ? BN_dec2bn(&bn, text) : BN_hex2bn(&bn, text);
    int r = 0;
    if (parsed == 0) {
        // Nothing parsed although the text (free of dots now) starts with a
        // digit of its format: the conversion could not allocate.
        if (check_question_chars(format, text, 1) == 0)
            r = -1;
    } else if (BN_num_bits(bn) > 0) {
        uint8_t bytes[CHALLENGE_Q_FIELD];
        // Bits rounded up to whole bytes: the numeric question "12345678" is 0xBC614E, 24 bits,
        // and so 3 bytes.
        uint32_t n = static_cast<uint32_t>((BN_num_bits(bn) + 7) / 8);
        if (n > sizeof bytes) {
            r = -1;
        } else {
            BN_bn2bin(bn, bytes);
            // An odd number of hex digits leaves a zero in the top half of the first byte. "0291"
            // is 0x123, stored as 01 23, and becomes 12 30, so that the digits start at the left
            // edge of Q.
            if (bytes[0] < 0x10)
                shift_nibble_left(bytes, n);
            r = ocra_input_write(&h->in, ocra_offset_question(&h->in.suite), bytes, n);
        }
    }
    BN_free(bn);
    return r;
}

} // namespace

// Fills a zeroed handle. On a refused suite it releases the buffers inside the handle but not the
// handle itself, which the caller then frees. A missing or empty key is not an error here; the
// handle just stays without one.
int ocra_setup(ocra_handle *h, const char *suite, const uint8_t *key, uint32_t key_len)
{
    if (suite != nullptr && ocra_set_suite(h, suite) != 0) {
        ocra_release(h);
        return -1;
    }
    if (key != nullptr && key_len > 0)
        challenge_set_key(h->in.key, &h->in.key_len, key, key_len);
    return 0;
}

void ocra_release(ocra_handle *h)
{
    ocra_input_release(&h->in);
    // The whole buffer is wiped, whatever the question's length, and the pointer is cleared so
    // that a second release finds nothing to free.
    if (h->question_text != nullptr) {
        secure_wipe(h->question_text, QUESTION_TEXT_SIZE);
        std::free(h->question_text);
        h->question_text = nullptr;
    }
}

ocra_handle *ocra_new(const char *suite, const uint8_t *key, uint32_t key_len)
{
    // Zeroed memory matters: it gives draft 0 and a null question_text, which ensure_question_text
    // tests.
    ocra_handle *h = static_cast<ocra_handle *>(std::calloc(1, sizeof(ocra_handle)));
    if (h != nullptr && ocra_setup(h, suite, key, key_len) != 0) {
        std::free(h);
        return nullptr;
    }
    return h;
}

void ocra_free(ocra_handle *h)
{
    if (h == nullptr)
        return;
    // The release must come before the wipe, which would erase the pointers to the buffers.
    ocra_release(h);
    secure_wipe(h, sizeof *h);
    std::free(h);
}

int ocra_set_key(ocra_handle *h, const uint8_t *key, uint32_t key_len)
{
    return h != nullptr ? challenge_set_key(h->in.key, &h->in.key_len, key, key_len) : -1;
}

int ocra_set_suite(ocra_handle *h, const char *suite)
{
    if (h == nullptr)
        return -1;
    ocra_suite s;
    // The checks run in order: parse, grow the DataInput, then provide the text buffer if the new
    // format needs it. The format is taken from s because the suite is not installed until all
    // three have succeeded.
    if (ocra_parse_suite(suite, &s) != 0 || ocra_input_expand(&h->in, s.data_input_len) != 0 ||
        (keeps_text(h, s.q_format) && ensure_question_text(h) != 0)) {
        ocra_input_clear_suite(&h->in);
        return -1;
    }
    ocra_input_install(&h->in, &s, suite, 1);
    return 0;
}

int ocra_reparse_suite(ocra_handle *h, const char *suite)
{
    if (h == nullptr)
        return -1;
    ocra_suite s;
    // Nothing is allocated here: the new layout has to fit the present capacity, and a text format
    // needs a buffer left by an earlier suite.
    if (ocra_parse_suite(suite, &s) != 0 || s.data_input_len > h->in.capacity ||
        (keeps_text(h, s.q_format) && h->question_text == nullptr)) {
        ocra_input_clear_suite(&h->in);
        return -1;
    }
    ocra_input_install(&h->in, &s, suite, 0);
    return 0;
}

int ocra_has_counter(const ocra_handle *h)
{
    return h != nullptr && h->in.suite.has_counter;
}

int ocra_has_pin(const ocra_handle *h)
{
    return h != nullptr && h->in.suite.has_pin;
}

int ocra_has_session(const ocra_handle *h)
{
    return h != nullptr && h->in.suite.has_session;
}

int ocra_has_time(const ocra_handle *h)
{
    return h != nullptr && h->in.suite.has_time;
}

uint32_t ocra_get_time_step(const ocra_handle *h)
{
    return h != nullptr ? h->in.suite.time_step : 0;
}

uint32_t ocra_get_question_format(const ocra_handle *h)
{
    return h != nullptr ? h->in.suite.q_format : 0;
}

uint32_t ocra_get_digits(const ocra_handle *h)
{
    return h != nullptr ? h->in.suite.digits : 0;
}

// The counter, time, PIN and session setters go straight to the DataInput; only the question has a
// detour through text.
int ocra_set_counter(ocra_handle *h, uint64_t counter)
{
    return h != nullptr ? ocra_input_set_counter(&h->in, counter) : -1;
}

uint64_t ocra_get_counter(const ocra_handle *h)
{
    return h != nullptr ? ocra_input_get_counter(&h->in) : 0;
}

int ocra_set_time(ocra_handle *h, uint64_t seconds)
{
    return h != nullptr ? ocra_input_set_time(&h->in, seconds) : -1;
}

uint64_t ocra_get_time(const ocra_handle *h)
{
    return h != nullptr ? ocra_input_get_time(&h->in) : 0;
}

int ocra_set_pin(ocra_handle *h, const char *pin)
{
    return h != nullptr ? ocra_input_set_pin(&h->in, pin) : -1;
}

int ocra_set_session(ocra_handle *h, const uint8_t *data, uint32_t len)
{
    return h != nullptr ? ocra_input_set_session(&h->in, data, len) : -1;
}

int ocra_set_question(ocra_handle *h, const char *question, uint32_t len)
{
    uint32_t n;
    // The question is checked before anything is cleared, so a refused one leaves the old question
    // in place. n receives the accepted length.
    if (h == nullptr || ocra_input_take_question(&h->in, question, len, 0, &n) != 0)
        return -1;
    ocra_input_clear_question(&h->in);
    // The length stays 0 until the write has succeeded, so a failed write leaves the handle with
    // no question rather than a partial one.
    h->in.q_len = 0;
    if (write_question(h, 0, question, n) != 0)
        return -1;
    h->in.q_len = n;
    return 0;
}

int ocra_append_question(ocra_handle *h, const char *piece, uint32_t len)
{
    uint32_t n;
    // The piece is written behind the current question, and q_len advances only on success, so a
    // failure keeps the earlier question. After a compute has stripped the dots, the piece follows
    // the shortened text.
    if (h == nullptr || ocra_input_take_question(&h->in, piece, len, 1, &n) != 0 ||
        write_question(h, h->in.q_len, piece, n) != 0)
        return -1;
    h->in.q_len += n;
    return 0;
}

void ocra_clear_question(ocra_handle *h)
{
    if (h == nullptr)
        return;
    // Characters left in question_text no longer count, since the conversion returns at once for
    // length 0.
    h->in.q_len = 0;
    ocra_input_clear_question(&h->in);
}

char *ocra_compute(ocra_handle *h, char *out, int *digits_out)
{
    if (h == nullptr || out == nullptr)
        return nullptr;
    // Converting here rather than in the setter lets a question be built up from several appended
    // pieces first. On failure out becomes an empty string and digits_out is not written.
    if (ocra_convert_question(h) != 0) {
        out[0] = '\0';
        return nullptr;
    }
    ocra_input_compute(&h->in, out);
    if (digits_out != nullptr)
        *digits_out = static_cast<int>(h->in.suite.digits);
    return out;
}

int ocra_verify(ocra_handle *h, uint32_t counter_window, uint32_t time_window, const char *response)
{
    // A failed conversion gives the same -1 as a response that does not match.
    if (h == nullptr || ocra_convert_question(h) != 0)
        return -1;
    return ocra_input_verify(&h->in, counter_window, time_window, response);
}

char *ocra_gen_question(ocra_handle *h, char *out, uint32_t *len)
{
    // A handle that never had a suite has q_max 0 and is turned away here.
    if (h == nullptr || out == nullptr || h->in.suite.q_max < CHALLENGE_Q_MIN ||
        h->in.suite.q_max > CHALLENGE_Q_MAX)
        return nullptr;
    uint32_t n = random_question_length(h->in.suite.q_max, len);
    random_digits_mode mode = h->draft ? RANDOM_DIGITS_BYTEWISE : RANDOM_DIGITS_GROUPED;
    if (random_question(h->in.suite.q_format, mode, out, n) != 0)
        return nullptr;
    // The old question is dropped only after the random characters exist, so a generator failure
    // leaves it intact.
    ocra_clear_question(h);
    if (write_question(h, 0, out, n) != 0)
        return nullptr;
    h->in.q_len = n;
    return out;
}
