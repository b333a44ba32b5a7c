// Texts pinned for good: a golden copy under tests/data compared byte for
// byte, its first differing line shown on a failure, and the SHA-256 that
// ties a text to an independent script.
#ifndef VARNOK_TESTS_GOLDEN_TEXT_H
#define VARNOK_TESTS_GOLDEN_TEXT_H

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

inline std::string golden_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The line of text that starts at start, its line feed included, with
// control bytes written out so that blanks and line ends show.
inline std::string shown_line(const std::string &text, std::size_t start)
{
    if (start >= text.size())
        return "(the text ends)";
    std::string out = "\"";
    for (std::size_t i = start; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
            break;
        }
        if (c < 0x20 || c == 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Success when got is the golden file's text byte for byte; otherwise the
// first line that differs, numbered from 1, as the file has it and as got
// has it. With VARNOK_UPDATE_GOLDEN set non-empty the file is rewritten
// from got instead: an intended change, to be reviewed in the diff.
inline ::testing::AssertionResult matches_golden(const std::string &path, const std::string &got)
{
    const char *update = std::getenv("VARNOK_UPDATE_GOLDEN");
    if (update != nullptr && *update != '\0') {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << got;
        out.close();
        if (!out)
            return ::testing::AssertionFailure() << "cannot rewrite " << path;
        return ::testing::AssertionSuccess();
    }
    if (!std::ifstream(path, std::ios::binary))
        return ::testing::AssertionFailure() << "no golden file " << path;
    const std::string want = golden_text(path);
    if (want == got)
        return ::testing::AssertionSuccess();
    std::size_t line = 1, start = 0, i = 0;
    for (; i < want.size() && i < got.size() && want[i] == got[i]; ++i) {
        if (want[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    return ::testing::AssertionFailure()
           << path << " differs at line " << line << ", column " << i - start + 1
           << "\n  expected: " << shown_line(want, start)
           << "\n  got:      " << shown_line(got, start);
}

inline std::string sha256_hex(std::string_view text)
{
    unsigned char digest[32];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < len; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

#endif
