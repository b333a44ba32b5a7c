// The matrix card: defaults, coordinates, challenges, responses, printing
// and failed random draws.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "algorithms/hotp.h"
#include "algorithms/matrix_card.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <cstring>
#include <string>

namespace {

const uint8_t key[] = "12345678901234567890";
constexpr uint32_t key_len = 20;

std::string cell(matrix_card &card, const char *coordinate)
{
    char out[16];
    return matrix_cell_code(&card, key, key_len, coordinate, out) == out ? out : "(null)";
}

std::string hotp_at(uint64_t counter, uint32_t digits)
{
    char out[16];
    hotp_generate(key, key_len, counter, 0, digits, out);
    return out;
}

TEST(MatrixCard, DefaultsAreWrittenBack)
{
    matrix_card card = {};
    char out[4];
    ASSERT_EQ(matrix_random_cell(&card, out), out);
    EXPECT_EQ(card.cols, 10u);
    EXPECT_EQ(card.rows, 8u);
    EXPECT_EQ(card.digits, 0u); // drawing a cell does not touch digits
    EXPECT_EQ(card.first_col, 'A');
    EXPECT_EQ(card.first_row, '1');
    cell(card, "A1");
    EXPECT_EQ(card.digits, 3u);

    matrix_card odd = {11, 0, 9, 0, 0, 'a', '0'};
    cell(odd, "a0");
    EXPECT_EQ(odd.cols, 10u);
    EXPECT_EQ(odd.rows, 8u);
    EXPECT_EQ(odd.digits, 3u);
    EXPECT_EQ(odd.first_col, 'a');
    EXPECT_EQ(odd.first_row, '0');
}

TEST(MatrixCard, CellCodes)
{
    // Base 0: the RFC 4226 Appendix D values mod 1000, column by column.
    matrix_card card = {};
    const char *column_a[] = {"224", "082", "152", "429", "314", "676", "922", "583"};
    for (int r = 0; r < 8; r++) {
        char coordinate[3] = {'A', static_cast<char>('1' + r), 0};
        EXPECT_EQ(cell(card, coordinate), column_a[r]) << coordinate;
    }
    EXPECT_EQ(cell(card, "B1"), "871");
    EXPECT_EQ(cell(card, "B2"), "489");

    struct Case {
        const char *coordinate;
        int64_t counter; // -1: outside the card
    };
    const Case cases[] = {{"A1", 1000}, {"A2", 1001}, {"B1", 1008}, {"J8", 1079},
                          {"K1", -1},   {"A9", -1},   {"A0", -1},   {"@1", -1},
                          {"a1", -1},   {"A", -1},    {"", -1},     {"\x80\x80", -1}};
    matrix_card based = {0, 0, 6, 1000, 0, 0, 0};
    for (const Case &c : cases) {
        std::string want = c.counter < 0 ? "(null)" : hotp_at(static_cast<uint64_t>(c.counter), 6);
        EXPECT_EQ(cell(based, c.coordinate), want) << c.coordinate;
    }

    char out[16];
    EXPECT_EQ(matrix_cell_code(nullptr, key, key_len, "A1", out), nullptr);
    EXPECT_EQ(matrix_cell_code(&card, key, key_len, nullptr, out), nullptr);
    EXPECT_EQ(matrix_cell_code(&card, key, key_len, "A1", nullptr), nullptr);
    EXPECT_EQ(matrix_cell_code(&card, key, 0, "A1", out), nullptr); // refused key
}

TEST(MatrixCard, CellsAtTheEdgesOfOtherCards)
{
    // From tests/support/tools/vendor_algorithms_check.py (independent). A 3 x 5
    // card from a0 with 6 SM3 digits, and an oversized card that falls back
    // to 10 x 8 with 3 digits.
    struct Case {
        matrix_card card;
        const char *coordinate, *code;
    };
    const Case cases[] = {
        {{3, 5, 6, 0, 66, 'a', '0'}, "a0", "945255"}, {{3, 5, 6, 0, 66, 'a', '0'}, "c4", "814562"},
        {{3, 5, 6, 0, 66, 'a', '0'}, "c5", "(null)"}, {{3, 5, 6, 0, 66, 'a', '0'}, "d0", "(null)"},
        {{3, 5, 6, 0, 66, 'a', '0'}, "a5", "(null)"}, {{11, 11, 9, 0, 0, 0, 0}, "A1", "224"},
        {{11, 11, 9, 0, 0, 0, 0}, "J8", "669"},       {{11, 11, 9, 0, 0, 0, 0}, "A9", "(null)"},
    };
    for (const Case &c : cases) {
        matrix_card card = c.card;
        EXPECT_EQ(cell(card, c.coordinate), c.code) << c.coordinate;
    }
}

TEST(MatrixCard, CoordinatesNearTheCharLimit)
{
    // Column characters up to 127; the arithmetic must not wrap in char.
    matrix_card card = {10, 3, 4, 0, 0, 'x', 'y'};
    char coordinate[3] = {static_cast<char>(127), '{', 0}; // column 7, row 2
    EXPECT_EQ(cell(card, coordinate), hotp_at(7 * 3 + 2, 4));
    coordinate[0] = 'w';
    EXPECT_EQ(cell(card, coordinate), "(null)");
}

TEST(MatrixCard, Challenges)
{
    matrix_card card = {4, 3, 0, 0, 0, 'P', '5'};
    char out[32];
    for (uint32_t count : {1u, 3u, 8u, 20u}) {
        std::memset(out, 'x', sizeof out);
        ASSERT_EQ(matrix_gen_challenge(&card, count, out), out);
        std::string text = out;
        ASSERT_EQ(text.size(), 2 * std::min(count, 8u));
        for (size_t i = 0; i < text.size(); i += 2) {
            EXPECT_TRUE(text[i] >= 'P' && text[i] <= 'S') << text;
            EXPECT_TRUE(text[i + 1] >= '5' && text[i + 1] <= '7') << text;
        }
    }
    EXPECT_EQ(matrix_gen_challenge(&card, 0, out), nullptr);
    EXPECT_EQ(matrix_gen_challenge(&card, 2, nullptr), nullptr);
    EXPECT_EQ(matrix_gen_challenge(nullptr, 2, out), nullptr);
    EXPECT_STREQ(out, "");

    // Every cell of a small card turns up.
    matrix_card tiny = {2, 2, 0, 0, 0, 0, 0};
    std::string seen;
    for (int i = 0; i < 400; i++) {
        ASSERT_NE(matrix_random_cell(&tiny, out), nullptr);
        if (seen.find(out) == std::string::npos)
            seen += std::string(out) + " ";
    }
    EXPECT_EQ(seen.size(), 12u) << seen;
    EXPECT_EQ(matrix_random_cell(nullptr, out), nullptr);

    char cells[3 * 5];
    ASSERT_EQ(matrix_gen_cells(&card, 5, cells), cells);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(std::strlen(cells + 3 * i), 2u);
        EXPECT_NE(cell(card, cells + 3 * i), "(null)");
    }
}

TEST(MatrixCard, Responses)
{
    matrix_card card = {};
    char out[8 * 8 + 1];
    struct Case {
        const char *coordinates;
        const char *response; // nullptr: refused with the empty text
    };
    const Case cases[] = {
        {"A1B2", "224489"}, {"A1B", "224"}, // a lone trailing character is ignored
        {"A", ""},          {"A1A1A1A1A1A1A1A1A2", "224224224224224224224224"}, // at most 8 pairs
        {"A1Z9", nullptr},
    };
    for (const Case &c : cases) {
        std::memset(out, 'x', sizeof out);
        char *r = matrix_calc_response(&card, key, key_len, c.coordinates, out);
        EXPECT_EQ(r, c.response != nullptr ? out : nullptr) << c.coordinates;
        EXPECT_STREQ(out, c.response != nullptr ? c.response : "") << c.coordinates;
    }
    EXPECT_EQ(matrix_calc_response(&card, key, key_len, "", out), nullptr);
    EXPECT_EQ(matrix_calc_response(&card, key, key_len, nullptr, out), nullptr);
    EXPECT_EQ(matrix_calc_response(&card, key, key_len, "A1", nullptr), nullptr);
    EXPECT_EQ(matrix_calc_response(nullptr, key, key_len, "A1", out), nullptr);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(matrix_calc_response(&card, key, 0, "A1", out), nullptr);
    EXPECT_STREQ(out, "");

    // Eight-digit cells use the whole 8 x 8 + 1 buffer.
    matrix_card wide = {0, 0, 8, 0, 0, 0, 0};
    ASSERT_EQ(matrix_calc_response(&wide, key, key_len, "A1A2A3A4A5A6A7A8", out), out);
    EXPECT_EQ(std::strlen(out), 64u);
    EXPECT_EQ(std::string(out, 8), hotp_at(0, 8));

    const char coordinates[] = "B1\0A2\0J8";
    char codes[3 * MATRIX_CELLS_STRIDE];
    ASSERT_EQ(matrix_calc_cells(&card, key, key_len, 3, coordinates, codes), codes);
    EXPECT_STREQ(codes, "871");
    EXPECT_STREQ(codes + MATRIX_CELLS_STRIDE, "082");
    EXPECT_EQ(codes + 2 * MATRIX_CELLS_STRIDE, hotp_at(79, 3));
    EXPECT_EQ(matrix_calc_cells(&card, key, key_len, 2, "A1\0K1", codes), nullptr);
}

TEST(MatrixCard, Print)
{
    matrix_card card = {2, 2, 3, 0, 0, 0, 0};
    testing::internal::CaptureStdout();
    matrix_print_card(&card, key, key_len);
    matrix_print_card(nullptr, key, key_len);
    matrix_print_card(&card, key, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "    A    B  \n"
                                                      "1  224  152 \n"
                                                      "2  082  429 \n");
}

// Every draw fails while it is installed.
int failing_bytes(unsigned char *, int)
{
    return 0;
}
int failing_status()
{
    return 0;
}

TEST(MatrixCard, FailedRandomDrawFailsTheCall)
{
    RAND_METHOD failing = {};
    failing.bytes = failing_bytes;
    failing.pseudorand = failing_bytes;
    failing.status = failing_status;
    ASSERT_EQ(RAND_set_rand_method(&failing), 1);

    matrix_card card = {};
    char out[32];
    std::strcpy(out, "A1");
    EXPECT_EQ(matrix_random_cell(&card, out), nullptr);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "A1");
    EXPECT_EQ(matrix_gen_challenge(&card, 4, out), nullptr);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "A1");
    EXPECT_EQ(matrix_gen_cells(&card, 4, out), nullptr);
    EXPECT_STREQ(out, "");

    RAND_set_rand_method(nullptr);
    EXPECT_NE(matrix_random_cell(&card, out), nullptr);
}

} // namespace
