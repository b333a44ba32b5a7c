// The verification search of the OCRA engines at the cost of the hash.
//
// Candidates differ only in C and T, so the inner HMAC state after the
// DataInput blocks ahead of the changing field is kept: ahead of C once
// per search, ahead of T once per counter value. A candidate of a suite
// with T then costs the blocks from T's block on and the outer block (two
// compressions for the usual suites). After the first candidate of a run
// (T0, or C0 without T) the others go two at a time, T0 - j with T0 + j,
// through the two-way SHA-1 and SHA-256 compression on the SHA extensions
// and side by side otherwise. Nothing allocates; every state is wiped
// before returning.
#ifndef VARNOK_ALGORITHMS_OCRA_SEARCH_H
#define VARNOK_ALGORITHMS_OCRA_SEARCH_H

#include "algorithms/challenge_suite.h"
#include "algorithms/hotp_key.h"

#include <cstdint>

// A DataInput and where the search writes C and T into it.
struct ocra_search_input {
    uint8_t *data;
    uint32_t len;
    uint32_t counter_at; // offset of C, read when the window has a counter
    uint32_t time_at;    // offset of T, read when the window has time
    uint32_t digits;
};

// 1 when ocra_search takes a DataInput of len bytes under key: a usable
// SHA-1, SHA-256 or SHA-512 key and a length that the HMAC accepts.
int ocra_search_takes(const hotp_key *key, uint32_t len);

// challenge_search over the window, each candidate being the code of
// DataInput with its C and T written in: the same candidates in the same
// order, 0 at the first whose text equals response, else -1. DataInput is
// left holding the C and T of the last candidate tried (the match).
int ocra_search(const ocra_search_input *in, const challenge_window *w, const hotp_key *key,
                const char *response);

#endif
