// Case folding of the ASCII letters alone, the same in every locale: suite
// texts and element names compare this way.
#ifndef VARNOK_ALGORITHMS_ASCII_CASE_H
#define VARNOK_ALGORITHMS_ASCII_CASE_H

// 'A'..'Z' become 'a'..'z'; every other value, bytes above 0x7f included,
// stays. For char and unsigned char alike, so byte-wise callers need no
// casts.
template <typename Char>
constexpr Char ascii_lower(Char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

#endif
