// String utilities: tests, conversions, trimming, splitting, search and
// replace, escaping, formatting, the double-byte-aware variants, and case
// change and bounded copy of C strings. Strings are byte strings; no
// function keeps state.
#ifndef VARNOK_UTLIB_STRINGS_H
#define VARNOK_UTLIB_STRINGS_H

#include <sys/types.h>

#include <cstddef>
#include <ios>
#include <map>
#include <string>
#include <vector>

// The blanks that string_to_long and is_ipv4_address trim and that callers
// pass to trim.
inline constexpr char default_blanks[] = " \t\n\r\v\f";

// Numbers and number tests. Base flags are the basefield values of the
// stream flags (std::ios_base::hex or oct); anything else means decimal.
double string_to_double(const std::string &s);
bool is_digits(const std::string &s, bool allow_minus);
int string_to_long(const std::string &s, std::ios_base::fmtflags base);
bool is_port_number(const std::string &s);
bool is_ipv4_address(const std::string &s);
std::string double_to_string(int decimals, double value);
std::string long_to_string(long value, std::ios_base::fmtflags base);

// Search, replace and case.
std::size_t count_substr(const std::string &s, const std::string &sub);
std::size_t replace_all(std::string &s, const std::string &from, const std::string &to);
bool replace_first(std::string &s, const std::string &from, const std::string &to);
void to_lower(std::string &s);
void to_upper(std::string &s);
// ASCII case change of a C string in place; other bytes stay. NULL gives
// NULL.
char *str_to_lower(char *s);
char *str_to_upper(char *s);

// Mode 0 escapes & " < >, mode 1 turns those entities back (in that order,
// so "&amp;lt;" ends as "<"); any other mode returns s unchanged.
std::string xml_escape(const std::string &s, int mode);

// Substrings by byte position; each gives what is left when the range runs
// past the end.
std::string str_right(const std::string &s, std::size_t n);
std::string str_left(const std::string &s, std::size_t n);
std::string str_mid(const std::string &s, std::size_t pos, std::size_t count);
// Copies src into the size bytes of dst, cut to size - 1 bytes and always
// NUL-terminated; a NULL src copies as the empty string. A size of 0 or
// below writes nothing. Returns dst.
char *copy_bounded(char *dst, const char *src, int size);

// Removes the characters of set from the start, the end or both.
void trim_left(std::string &s, const std::string &set);
void trim_right(std::string &s, const std::string &set);
void trim(std::string &s, const std::string &set);

// Splits at every sep (with any_of, at any one character of sep). Empty
// pieces are dropped unless keep_empty; with max_count > 0 at most max_count
// pieces are split off and the rest follows unsplit as one more piece.
std::vector<std::string> split_string(const std::string &s, const std::string &sep,
                                      int max_count = 0, bool keep_empty = false,
                                      bool any_of = false);

// Joins items with sep between neighbours into s; answers the item count. An
// empty vector leaves s untouched. A NULL sep joins without a separator.
std::size_t join_strings(std::string &s, const std::vector<std::string> &items,
                         const std::string &sep);
std::size_t join_strings(std::string &s, const std::vector<std::string> &items, const char *sep);

// "k1=v1;k2=v2" style text to a map; the last of repeated keys wins, pieces
// with an empty key are skipped and a piece without kv_sep has an empty value.
std::map<std::string, std::string>
parse_key_values(const std::string &s, const std::string &pair_sep, const std::string &kv_sep);

// printf into s; 1 on success, 0 (s untouched) for a NULL or empty format or
// a failed format.
int string_printf(std::string &s, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Double-byte characters: a lead byte 0x81-0xFE followed by a trail byte
// 0x40-0x7E or 0xA1-0xFE count as one character, scanning from the start.
bool is_double_byte_pair(unsigned char lead, unsigned char trail);
std::size_t mbcs_length(const std::string &s);
// Bytes start .. start + count - 1, narrowed so that no pair is cut.
std::string mbcs_substr(const std::string &s, std::size_t start, std::size_t count);
std::vector<std::string> split_mbcs_chars(const std::string &s);
// Every character of s that is one of the characters of chars becomes
// replacement.
void replace_chars(std::string &s, const std::string &chars, const std::string &replacement);

// Writes text to path, opened as an fstream would open it with flags (out is
// always added); a regular file gets exactly the permission bits perms before
// the first byte is written. False when the file cannot be opened or
// written.
bool write_text_file(const std::string &text, const std::string &path,
                     std::ios_base::openmode flags, mode_t perms);
// Reads the whole file into s; false (s untouched) when it cannot be opened
// or read.
bool read_text_file(std::string &s, const std::string &path);

#endif
