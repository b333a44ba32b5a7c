// Owning handles and the RFC 6287 keys, shared by the tests of the three
// challenge-response engines.
#ifndef VARNOK_TESTS_CHALLENGE_HANDLE_H
#define VARNOK_TESTS_CHALLENGE_HANDLE_H

#include <cstdint>
#include <memory>
#include <string>

// ASCII "1234567890..." of 20, 32 and 64 bytes.
inline const std::string KEY20 = "12345678901234567890";
inline const std::string KEY32 = KEY20 + "123456789012";
inline const std::string KEY64 = KEY20 + KEY20 + KEY20 + "1234";
// T = 0x132d0b6 minutes, the time of the RFC's time-based vectors.
inline constexpr uint64_t RFC_SECONDS = 1206446760;
// The 62 characters of alphanumeric random questions.
inline const char ALNUM[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The calls of an engine that the helpers below need.
template <class H>
struct Engine {
    H *(*make)(const char *, const uint8_t *, uint32_t);
    void (*free)(H *);
    int (*set_question)(H *, const char *, uint32_t);
    char *(*compute)(H *, char *, int *);
};

template <class H>
struct HandleFree {
    void (*free)(H *);
    void operator()(H *h) const { free(h); }
};

template <class H>
using Owned = std::unique_ptr<H, HandleFree<H>>;

template <class H>
Owned<H> make_handle(const Engine<H> &e, const char *suite, const std::string &key)
{
    H *h = e.make(suite, reinterpret_cast<const uint8_t *>(key.data()),
                  static_cast<uint32_t>(key.size()));
    return Owned<H>(h, HandleFree<H>{e.free});
}

template <class H>
int set_question_text(const Engine<H> &e, H *h, const std::string &q)
{
    return e.set_question(h, q.data(), static_cast<uint32_t>(q.size()));
}

// The response text, or "<null>" when the engine returned NULL.
template <class H>
std::string compute_text(const Engine<H> &e, H *h)
{
    char out[16] = "unset";
    return e.compute(h, out, nullptr) != nullptr ? std::string(out) : "<null>";
}

#endif
