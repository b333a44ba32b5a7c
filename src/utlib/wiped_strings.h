// Strings that may hold secrets: their bytes are overwritten before the
// memory goes back, also when a string grows into a bigger buffer.
#ifndef VARNOK_UTLIB_WIPED_STRINGS_H
#define VARNOK_UTLIB_WIPED_STRINGS_H

#include <string>
#include <string_view>

// Overwrites every byte of the string's buffer (its whole capacity, not
// only its length) with zeros and leaves it empty; the buffer is kept.
void wipe_string(std::string &text);

// Appends more (which may lie inside text); when text must grow, the buffer
// left behind is wiped. Grows by doubling, as std::string does.
void append_wiping(std::string &text, std::string_view more);

// Wipes a string on every way out of a scope.
class string_wiper {
public:
    explicit string_wiper(std::string &text) : text_(text) {}
    ~string_wiper() { wipe_string(text_); }
    string_wiper(const string_wiper &) = delete;
    string_wiper &operator=(const string_wiper &) = delete;

private:
    std::string &text_;
};

#endif
