#include "algorithms/ocra_input.h"

#include "algorithms/ascii_case.h"
#include "algorithms/byte_order.h"
#include "algorithms/hmac_by_id.h"
#include "algorithms/hotp.h"
#include "algorithms/hotp_key.h"
#include "algorithms/ocra_search.h"
#include "algorithms/secure_memory.h"

#include <cstdlib>
#include <cstring>

namespace {

// Ten is the five fixed tokens plus C, Q, P, S and T; six is the fixed ones plus a question.
constexpr uint32_t SUITE_TOKENS_MAX = 10;
constexpr uint32_t SUITE_TOKENS_MIN = 6;
constexpr uint32_t DATA_INPUT_MIN_CAPACITY = 256;
// The largest DataInput the power-of-two capacity can hold in 32 bits.
constexpr uint64_t DATA_INPUT_MAX = 0x80000000u;
// Longest response text: ten digits and the NUL.
constexpr uint32_t RESPONSE_TEXT = 11;

int starts_sha(const suite_token *t, uint32_t at)
{
    return t->length >= at + 3 && ascii_lower(t->start[at]) == 's' &&
           ascii_lower(t->start[at + 1]) == 'h' && ascii_lower(t->start[at + 2]) == 'a';
}

// The crypto function: "SHA1", or "SHA2.." / "SHA5.." told apart by their
// fourth character only.
int parse_hash_token(const suite_token *t, uint32_t *hash_id)
{
    if (!starts_sha(t, 0))
        return -1;
    if (t->length == 4 && t->start[3] == '1') {
        *hash_id = HASH_ID_SHA1;
        return 0;
    }
    if (t->length == 6 && (t->start[3] == '2' || t->start[3] == '5')) {
        *hash_id = t->start[3] == '2' ? HASH_ID_SHA256 : HASH_ID_SHA512;
        return 0;
    }
    return -1;
}

// "PSHA1", or seven characters "PSHA2.." / "PSHA5..".
int parse_pin_token(const suite_token *t, ocra_suite *s)
{
    if (!starts_sha(t, 1))
        return -1;
    if (t->length == 5 && t->start[4] == '1')
        s->pin_hash = HASH_ID_SHA1;
    else if (t->length == 7 && t->start[4] == '2')
        s->pin_hash = HASH_ID_SHA256;
    else if (t->length == 7 && t->start[4] == '5')
        s->pin_hash = HASH_ID_SHA512;
    else
        return -1;
    s->has_pin = 1;
    return 0;
}

// "S" and three digits: 064, 128, 256 or 512.
int parse_session_token(const suite_token *t, ocra_suite *s)
{
    if (t->length != 4)
        return -1;
    uint32_t v = 0;
    // Starts behind the letter, which parse_pst_token has matched: "S064" gives 0, 6, then 64.
    for (uint32_t i = 1; i < 4; i++) {
        if (t->start[i] < '0' || t->start[i] > '9')
            return -1;
        v = v * 10 + static_cast<uint32_t>(t->start[i] - '0');
    }
    if (v != 64 && v != 128 && v != 256 && v != 512)
        return -1;
    s->has_session = 1;
    s->session_len = v;
    return 0;
}

// A P, S or T token; a later one replaces an earlier one of its kind.
int parse_pst_token(const suite_token *t, ocra_suite *s)
{
    if (t->length == 0)
        return -1;
    switch (ascii_lower(t->start[0])) {
    case 'p': return parse_pin_token(t, s);
    case 's': return parse_session_token(t, s);
    case 't':
        if (parse_time_token(t, &s->time_step) != 0)
            return -1;
        s->has_time = 1;
        return 0;
    default: return -1;
    }
}

// Positions count from 1 and must arrive in order, since position 6 decides what 7 means. In
// "OCRA-1:HOTP-SHA1-6:C-QN08-PSHA1" the sixth token sets has_counter, so the seventh is the
// question and the eighth the PIN; without "C-", QN08 is sixth and PSHA1 seventh.
int suite_token_cb(suite_token *t, uint32_t position, void *context)
{
    ocra_suite *s = static_cast<ocra_suite *>(context);
    switch (position) {
    case 1: return suite_token_is(t, "OCRA") ? 0 : -1;
    case 2: return 0; // the version is not checked
    case 3: return suite_token_is(t, "HOTP") ? 0 : -1;
    case 4: return parse_hash_token(t, &s->hash_id);
    case 5: return parse_digits_token(t, &s->digits);
    case 6: return parse_counter_or_question(t, &s->has_counter, &s->q_format, &s->q_max);
    case 7:
        if (s->has_counter)
            return parse_question_token(t, &s->q_format, &s->q_max);
        return parse_pst_token(t, s);
    default: return parse_pst_token(t, s);
    }
}

// An absent field counts 0 bytes here and in the two functions below, so the fields behind it move
// up without a gap.
uint32_t counter_bytes(const ocra_suite *s)
{
    return s->has_counter ? 8 : 0;
}

uint32_t pin_bytes(const ocra_suite *s)
{
    return s->has_pin ? digest_length(s->pin_hash) : 0;
}

uint32_t session_bytes(const ocra_suite *s)
{
    return s->has_session ? s->session_len : 0;
}

int write_be64(ocra_input *in, uint32_t off, uint64_t v)
{
    uint8_t b[8];
    store_be64(b, v);
    return ocra_input_write(in, off, b, 8);
}

uint64_t read_be64(const ocra_input *in, uint32_t off)
{
    // A field outside the buffer reads as 0, which a caller cannot tell from a stored zero.
    if (in->data == nullptr || static_cast<uint64_t>(off) + 8 > in->capacity)
        return 0;
    return load_be64(in->data + off);
}

// Passed through challenge_search to try_candidate; text is reused for each candidate's response.
struct search_context {
    ocra_input *in;
    const hotp_key *key;
    const char *response;
    char text[RESPONSE_TEXT];
};

// Here time is already a step number, so it is written without the division that
// ocra_input_set_time does. Fields the suite lacks are skipped, as their offsets belong to
// whatever follows them.
int try_candidate(void *context, uint64_t counter, uint64_t time)
{
    search_context *sc = static_cast<search_context *>(context);
    ocra_input *in = sc->in;
    if (in->suite.has_counter)
        write_be64(in, ocra_offset_counter(&in->suite), counter);
    if (in->suite.has_time)
        write_be64(in, ocra_offset_time(&in->suite), time);
    hotp_key_message_value(sc->key, in->data, in->suite.data_input_len, in->suite.digits, sc->text);
    return ct_streq(sc->text, sc->response);
}

} // namespace

int ocra_parse_suite(const char *text, ocra_suite *s)
{
    // The token parsers set only the fields they meet, so the absent ones must start at zero.
    std::memset(s, 0, sizeof *s);
    if (split_suite(text, SUITE_TOKENS_MIN, SUITE_TOKENS_MAX, suite_token_cb, s) != 0) {
        std::memset(s, 0, sizeof *s);
        return -1;
    }
    uint64_t suite_len = std::strlen(text);
    // Summed in 64 bits so that a huge text cannot wrap past the limit; the casts below are then
    // exact. The suite in the example above has 31 characters: 31 + 1 + 8 + 128 + 20 = 188.
    uint64_t total = suite_len + 1 + counter_bytes(s) + CHALLENGE_Q_FIELD + pin_bytes(s) +
                     session_bytes(s) + (s->has_time ? 8 : 0);
    if (total > DATA_INPUT_MAX) {
        std::memset(s, 0, sizeof *s);
        return -1;
    }
    s->suite_len = static_cast<uint32_t>(suite_len);
    s->data_input_len = static_cast<uint32_t>(total);
    return 0;
}

// The 1 skips the separator behind the text. For that 31-character suite C is at 32, Q at 40, P at
// 168, and S and T would both start at 188, the end of the data.
uint32_t ocra_offset_counter(const ocra_suite *s)
{
    return s->suite_len + 1;
}

uint32_t ocra_offset_question(const ocra_suite *s)
{
    return ocra_offset_counter(s) + counter_bytes(s);
}

uint32_t ocra_offset_pin(const ocra_suite *s)
{
    return ocra_offset_question(s) + CHALLENGE_Q_FIELD;
}

uint32_t ocra_offset_session(const ocra_suite *s)
{
    return ocra_offset_pin(s) + pin_bytes(s);
}

uint32_t ocra_offset_time(const ocra_suite *s)
{
    return ocra_offset_session(s) + session_bytes(s);
}

int ocra_input_expand(ocra_input *in, uint32_t len)
{
    if (len <= in->capacity)
        return 0;
    // Held in 64 bits: for a len above 0x80000000 the doubling reaches 2^32 and is refused below,
    // where 32 bits would wrap to 0 and loop forever. A len of 300 gives 512.
    uint64_t capacity = DATA_INPUT_MIN_CAPACITY;
    while (capacity < len)
        capacity <<= 1;
    if (capacity > DATA_INPUT_MAX)
        return -1;
    uint8_t *grown = static_cast<uint8_t *>(std::calloc(1, capacity));
    if (grown == nullptr)
        return -1;
    // DataInput holds the PIN hash and session data: no copy is left behind.
    if (in->data != nullptr) {
        std::memcpy(grown, in->data, in->capacity);
        secure_wipe(in->data, in->capacity);
        std::free(in->data);
    }
    // Pointers into the old buffer are invalid from here on.
    in->data = grown;
    in->capacity = static_cast<uint32_t>(capacity);
    return 0;
}

// Touches only the text and separator: the bytes behind them keep what the previous layout put
// there, and q_len is unchanged.
void ocra_input_install(ocra_input *in, const ocra_suite *s, const char *text, int write_text)
{
    in->suite = *s;
    if (write_text) {
        ocra_input_write(in, 0, text, s->suite_len);
        ocra_input_write(in, s->suite_len, "", 1);
    }
}

// With the flags at zero, the counter, time, PIN and session setters return 0 without writing. Key
// and buffer contents stay.
void ocra_input_clear_suite(ocra_input *in)
{
    std::memset(&in->suite, 0, sizeof in->suite);
}

void ocra_input_release(ocra_input *in)
{
    secure_wipe(in->key, sizeof in->key);
    in->key_len = 0;
    if (in->data != nullptr) {
        secure_wipe(in->data, in->capacity);
        std::free(in->data);
    }
    // With no buffer and zero capacity, a second release frees nothing and later writes return -1.
    in->data = nullptr;
    in->capacity = 0;
}

int ocra_input_write(ocra_input *in, uint32_t off, const void *src, uint32_t n)
{
    // Added in 64 bits: off 0xFFFFFFF8 plus 8 would wrap to 0 in 32 bits and pass.
    if (in->data == nullptr || static_cast<uint64_t>(off) + n > in->capacity)
        return -1;
    std::memcpy(in->data + off, src, n);
    return 0;
}

// Clears the bytes only; q_len is left to the caller.
void ocra_input_clear_question(ocra_input *in)
{
    static const uint8_t zeros[CHALLENGE_Q_FIELD] = {};
    ocra_input_write(in, ocra_offset_question(&in->suite), zeros, CHALLENGE_Q_FIELD);
}

// Changes nothing in the handle: storing the accepted characters and updating q_len is the
// caller's part.
int ocra_input_take_question(const ocra_input *in, const char *q, uint32_t len, int append,
                             uint32_t *take)
{
    return question_take(in->suite.q_format, in->suite.q_max, in->q_len, q, len, append, take);
}

// Setting a field that the suite lacks counts as success and writes nothing; the time, PIN and
// session setters do the same.
int ocra_input_set_counter(ocra_input *in, uint64_t counter)
{
    if (!in->suite.has_counter)
        return 0;
    return write_be64(in, ocra_offset_counter(&in->suite), counter);
}

// DataInput is the only place the counter is kept, so after a verification this gives the last
// candidate written.
uint64_t ocra_input_get_counter(const ocra_input *in)
{
    return in->suite.has_counter ? read_be64(in, ocra_offset_counter(&in->suite)) : 0;
}

// Stores whole steps, not seconds: 125 seconds with a step of 60 are stored as 2, and
// ocra_input_get_time returns that 2.
int ocra_input_set_time(ocra_input *in, uint64_t seconds)
{
    if (!in->suite.has_time)
        return 0;
    return write_be64(in, ocra_offset_time(&in->suite), seconds / in->suite.time_step);
}

uint64_t ocra_input_get_time(const ocra_input *in)
{
    return in->suite.has_time ? read_be64(in, ocra_offset_time(&in->suite)) : 0;
}

int ocra_input_set_pin(ocra_input *in, const char *pin)
{
    if (!in->suite.has_pin || pin == nullptr)
        return 0;
    hash_selection sel;
    hash_select(in->suite.pin_hash, &sel);
    uint8_t digest[HASH_MAX_DIGEST];
    std::size_t len = std::strlen(pin);
    // The hash takes its length as an int, so a longer text is cut at the largest int.
    int n = len > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(len);
    sel.hash(reinterpret_cast<const uint8_t *>(pin), n, digest, nullptr);
    int r = ocra_input_write(in, ocra_offset_pin(&in->suite), digest, sel.digest_len);
    secure_wipe(digest, sizeof digest);
    return r;
}

int ocra_input_set_session(ocra_input *in, const uint8_t *data, uint32_t len)
{
    if (!in->suite.has_session)
        return 0;
    if (data == nullptr)
        return -1;
    // Cut to the field so that T behind it is not overwritten. With a 64-byte field, 100 bytes are
    // cut to 64, while 20 bytes replace only the first 20 and the other 44 keep their contents.
    uint32_t n = len < in->suite.session_len ? len : in->suite.session_len;
    return ocra_input_write(in, ocra_offset_session(&in->suite), data, n);
}

void ocra_input_compute(const ocra_input *in, char *out)
{
    hotp_value(in->key, in->key_len, in->data, in->suite.data_input_len, in->suite.hash_id,
               in->suite.digits, out);
}

int ocra_input_verify(ocra_input *in, uint32_t counter_window, uint32_t time_window,
                      const char *response)
{
    // Without a key (or with one the HMAC refuses) no response is genuine.
    if (response == nullptr || response[0] == '\0' || in->key_len == 0 || in->data == nullptr)
        return -1;
    // Prepared once for all candidates; each return below this point wipes it first.
    hotp_key key;
    if (hotp_key_prepare(&key, in->key, in->key_len, in->suite.hash_id) != 0) {
        hotp_key_wipe(&key);
        return -1;
    }
    challenge_window w = {};
    w.has_counter = static_cast<int>(in->suite.has_counter);
    // The start values come from DataInput and must be read before the search overwrites them. A
    // failed search also leaves its last candidate there, so a caller that needs the old values
    // has to save them.
    w.c0 = ocra_input_get_counter(in);
    w.counter_window = counter_window;
    w.has_time = static_cast<int>(in->suite.has_time);
    w.t0 = ocra_input_get_time(in);
    // In ocra_search the counter only goes forward, c0 to c0 + counter_window, while time spreads
    // to both sides: a window of 4 tries t0, t0-1, t0+1, t0-2, t0+2.
    w.time_window = time_window;
    int r;
    if (ocra_search_takes(&key, in->suite.data_input_len)) {
        // The offsets are filled in even for absent fields; the has_ flags in the window decide
        // whether they are used.
        const ocra_search_input fields = {in->data, in->suite.data_input_len,
                                          ocra_offset_counter(&in->suite),
                                          ocra_offset_time(&in->suite), in->suite.digits};
        r = ocra_search(&fields, &w, &key, response);
    } else {
        // What the HMAC refuses matches nothing, yet the candidates still
        // pass through DataInput.
        search_context sc = {in, &key, response, {}};
        scoped_wipe candidate_text(sc.text, sizeof sc.text);
        r = challenge_search(&w, try_candidate, &sc);
    }
    hotp_key_wipe(&key);
    return r;
}
