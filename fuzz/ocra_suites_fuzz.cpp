// Arbitrary suite texts, questions and settings through the three
// challenge-response engines. Input: a control block of 8 bytes, then up to
// four NUL-separated texts: the suite, the question, a second suite (set)
// and a third (reparse). Beyond memory safety it checks that a computed
// response always verifies at its own counter and time, and that a text is
// never longer than the suite's digits.
#include "algorithms/ocra.h"
#include "algorithms/ocra_draft.h"
#include "algorithms/sm3_challenge_suite.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// One input is cut up once by parse, and the same pieces then drive three engines in turn, each on
// its own handle, before two text helpers get them. The two OCRA engines share one template
// through tables of function pointers, while the SM3 engine has a sequence of its own. Setter
// results are ignored, since arbitrary text may well be refused; a broken rule ends in
// __builtin_trap, which stops the run as a crash. KEY is 33 bytes with its NUL, so a length taken
// modulo sizeof KEY is 0 to 32 and covers digits only.
const uint8_t KEY[] = "12345678901234567890123456789012";

struct Input {
    // Bytes 0 to 4 choose key length, counter and time, byte 5 the way the question is set, and
    // bytes 6 and 7 the verify arguments and the question generator's length. Giving a byte
    // another meaning changes what saved inputs exercise.
    uint8_t control[8];
    std::string text[4];
};

// Input shorter than 8 bytes leaves the other control bytes zero and all texts empty. After the
// control block, the bytes A, NUL, NUL, B give the texts "A", "", "B" and "". Anything after the
// fourth text is ignored.
Input parse(const uint8_t *data, size_t size)
{
    Input in = {};
    size_t n = size < sizeof in.control ? size : sizeof in.control;
    std::memcpy(in.control, data, n);
    size_t i = n;
    for (int t = 0; t < 4 && i < size; t++) {
        while (i < size && data[i] != 0)
            in.text[t] += static_cast<char>(data[i++]);
        // Steps over the separator; at the end of the data it goes one past size, which the loop
        // condition then catches.
        i++;
    }
    return in;
}

// A null out means that nothing was computed and passes. With digits 0 only an empty text is
// accepted.
void check_response(const char *out, uint32_t digits)
{
    if (out != nullptr && std::strlen(out) > (digits == 0 ? 0 : digits))
        __builtin_trap();
}

// The same sequence for the two OCRA engines.
template <class H, class Api>
void run_ocra(const Input &in, const Api &api)
{
    const uint8_t *c = in.control;
    uint32_t key_len = c[0] % sizeof KEY; // 0: a handle without key
    H *h = api.make(in.text[0].c_str(), key_len ? KEY : nullptr, key_len);
    if (h == nullptr)
        return;
    // A shift of 0 to 56 keeps the whole byte inside 64 bits while reaching both small and huge
    // values: 1 with shift 56 gives 2^56, and a control byte of 57 wraps to shift 0.
    api.set_counter(h, static_cast<uint64_t>(c[1]) << (c[2] % 57));
    api.set_time(h, static_cast<uint64_t>(c[3]) << (c[4] % 57));
    api.set_pin(h, in.text[1].c_str());
    api.set_session(h, reinterpret_cast<const uint8_t *>(in.text[1].data()),
                    static_cast<uint32_t>(in.text[1].size()));
    const std::string &q = in.text[1];
    uint32_t qlen = static_cast<uint32_t>(q.size());
    if (c[5] & 1)
        api.append(h, q.data(), qlen);
    else
        api.set_question(h, q.data(), qlen);

    char out[16];
    if (api.compute(h, out, nullptr) != nullptr) {
        check_response(out, api.digits(h));
        // The round trip is required only of a handle with a key and a response that is not empty.
        // It runs before any setter touches the handle again, so verify sees the state compute
        // used.
        if (key_len != 0 && out[0] != '\0' && api.verify(h, c[6] % 4, c[7] % 4, out) != 0)
            __builtin_trap();
    }
    // An empty response must be refused in every state, even right after a correct one was
    // accepted.
    if (api.verify(h, c[6] % 4, c[7] % 4, "") == 0)
        __builtin_trap();

    // Room for 64 characters and a NUL. The requested length runs from 0 to 69, so lengths beyond
    // the buffer are asked for too, and a null pointer covers the call without a length.
    char question[65];
    uint32_t len = c[6] % 70;
    if (api.gen_question(h, question, (c[7] & 1) ? &len : nullptr) != nullptr &&
        std::strlen(question) > 64)
        __builtin_trap();

    // From here the live handle changes suite twice, so state left from the earlier suite meets
    // the new one. Only the length rule is checked on these responses.
    api.set_suite(h, in.text[2].c_str());
    api.append(h, q.data(), qlen);
    check_response(api.compute(h, out, nullptr), api.digits(h));
    api.reparse(h, in.text[3].c_str());
    api.set_counter(h, c[1]);
    api.set_time(h, c[3]);
    api.set_pin(h, "1234");
    api.set_question(h, q.data(), qlen);
    check_response(api.compute(h, out, nullptr), api.digits(h));
    api.verify(h, c[6] % 4, c[7] % 4, out);
    api.free(h);
}

// The member names are what run_ocra calls, so both tables must offer the same ones. The default
// initialisers make a plain OcraApi() complete.
struct OcraApi {
    ocra_handle *(*make)(const char *, const uint8_t *, uint32_t) = ocra_new;
    void (*free)(ocra_handle *) = ocra_free;
    int (*set_suite)(ocra_handle *, const char *) = ocra_set_suite;
    int (*reparse)(ocra_handle *, const char *) = ocra_reparse_suite;
    int (*set_counter)(ocra_handle *, uint64_t) = ocra_set_counter;
    int (*set_time)(ocra_handle *, uint64_t) = ocra_set_time;
    int (*set_pin)(ocra_handle *, const char *) = ocra_set_pin;
    int (*set_session)(ocra_handle *, const uint8_t *, uint32_t) = ocra_set_session;
    int (*set_question)(ocra_handle *, const char *, uint32_t) = ocra_set_question;
    int (*append)(ocra_handle *, const char *, uint32_t) = ocra_append_question;
    char *(*compute)(ocra_handle *, char *, int *) = ocra_compute;
    int (*verify)(ocra_handle *, uint32_t, uint32_t, const char *) = ocra_verify;
    char *(*gen_question)(ocra_handle *, char *, uint32_t *) = ocra_gen_question;
    uint32_t (*digits)(const ocra_handle *) = ocra_get_digits;
};

struct OcradftApi {
    ocradft_handle *(*make)(const char *, const uint8_t *, uint32_t) = ocradft_new;
    void (*free)(ocradft_handle *) = ocradft_free;
    int (*set_suite)(ocradft_handle *, const char *) = ocradft_set_suite;
    int (*reparse)(ocradft_handle *, const char *) = ocradft_reparse_suite;
    int (*set_counter)(ocradft_handle *, uint64_t) = ocradft_set_counter;
    int (*set_time)(ocradft_handle *, uint64_t) = ocradft_set_time;
    int (*set_pin)(ocradft_handle *, const char *) = ocradft_set_pin;
    int (*set_session)(ocradft_handle *, const uint8_t *, uint32_t) = ocradft_set_session;
    int (*set_question)(ocradft_handle *, const char *, uint32_t) = ocradft_set_question;
    int (*append)(ocradft_handle *, const char *, uint32_t) = ocradft_append_question;
    char *(*compute)(ocradft_handle *, char *, int *) = ocradft_compute;
    int (*verify)(ocradft_handle *, uint32_t, uint32_t, const char *) = ocradft_verify;
    char *(*gen_question)(ocradft_handle *, char *, uint32_t *) = ocradft_gen_question;
    uint32_t (*digits)(const ocradft_handle *) = ocradft_get_digits;
};

// Follows run_ocra without PIN and session, and adds a check that the counter and time stay put.
void run_sm3(const Input &in)
{
    const uint8_t *c = in.control;
    uint32_t key_len = c[0] % sizeof KEY;
    sm3ocra_handle *h = sm3ocra_new(in.text[0].c_str(), key_len ? KEY : nullptr, key_len);
    if (h == nullptr)
        return;
    sm3ocra_set_counter(h, static_cast<uint64_t>(c[1]) << (c[2] % 57));
    sm3ocra_set_time(h, static_cast<uint64_t>(c[3]) << (c[4] % 57));
    const std::string &q = in.text[1];
    uint32_t qlen = static_cast<uint32_t>(q.size());
    switch (c[5] % 3) {
    case 0: sm3ocra_set_question(h, q.data(), qlen); break;
    case 1: sm3ocra_set_question_unchecked(h, q.data(), qlen); break;
    default: sm3ocra_append_question(h, q.data(), qlen); break;
    }
    char out[16];
    // Taken before compute, so the comparison below catches a change made by either compute or a
    // successful verify.
    uint32_t c0 = sm3ocra_get_counter(h);
    uint64_t t0 = sm3ocra_get_time(h);
    if (sm3ocra_compute(h, out, nullptr) != nullptr) {
        check_response(out, sm3ocra_get_digits(h));
        if (key_len != 0 && out[0] != '\0') {
            if (sm3ocra_verify(h, c[6] % 4, c[7] % 4, out) != 0 || sm3ocra_get_counter(h) != c0 ||
                sm3ocra_get_time(h) != t0)
                __builtin_trap();
        }
    }
    if (sm3ocra_verify(h, c[6] % 4, c[7] % 4, "") == 0)
        __builtin_trap();
    char question[65];
    uint32_t len = c[6] % 70;
    sm3ocra_gen_question(h, question, (c[7] & 1) ? &len : nullptr);
    sm3ocra_set_suite(h, in.text[2].c_str());
    sm3ocra_append_question(h, q.data(), qlen);
    check_response(sm3ocra_compute(h, out, nullptr), sm3ocra_get_digits(h));
    sm3ocra_reparse_suite(h, in.text[3].c_str());
    sm3ocra_verify(h, c[6] % 4, c[7] % 4, out);
    sm3ocra_free(h);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in = parse(data, size);
    // The handle type appears only inside run_ocra, so it cannot be deduced and must be named
    // here.
    run_ocra<ocra_handle>(in, OcraApi());
    run_ocra<ocradft_handle>(in, OcradftApi());
    run_sm3(in);

    suite_token tokens[8];
    const char *delimiters = in.text[2].size() < 3 ? in.text[2].c_str() : "-:";
    // The limit is 0 to 8, never more than the tokens array holds.
    split_tokens(in.text[0].c_str(), delimiters, tokens, in.control[0] % 9, nullptr, nullptr);
    std::string copy = in.text[1];
    // The helper needs writable text, so it gets a copy. For an empty string &copy[0] still points
    // at the terminator, and the length passed is 0.
    if (strip_dots(&copy[0], static_cast<uint32_t>(copy.size())) > copy.size())
        __builtin_trap();
    return 0;
}
