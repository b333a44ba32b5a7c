/*
 * Derives the codes of a grid card from a key and draws random coordinates on it. Cells have no
 * stored contents: a coordinate becomes a column and row index, these become a counter, and
 * hotp_generate makes the code. Each public function first normalises the card in place, and the
 * helpers below rely on that for non-zero sizes and bounded digits. Challenges and responses are
 * packed, while the cells variants use fixed strides.
 */
#include "algorithms/matrix_card.h"

#include "algorithms/hotp.h"
#include "algorithms/otp_digits.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t max_side = 10;
constexpr uint32_t max_digits = 8;

// Runs before anything divides by rows or by the cell count, which would otherwise be able to be
// 0. The corrected values stay in the caller's card, so later calls see the same layout.
void normalise_layout(matrix_card *card)
{
    if (card->cols == 0 || card->cols > max_side)
        card->cols = 10;
    if (card->rows == 0 || card->rows > max_side)
        card->rows = 8;
    if (card->first_col == 0)
        card->first_col = 'A';
    if (card->first_row == 0)
        card->first_row = '1';
}

// Bounding digits at max_digits is what keeps a code within the buffer of matrix_print_card.
void normalise_all(matrix_card *card)
{
    normalise_layout(card);
    if (card->digits == 0 || card->digits > max_digits)
        card->digits = 3;
}

// Index of a coordinate character from the first one, in int so that no
// char arithmetic can wrap; -1 outside 0 .. size - 1.
int axis_index(char c, char first, uint32_t size)
{
    int i = static_cast<int>(static_cast<signed char>(c)) -
            static_cast<int>(static_cast<signed char>(first));
    return i >= 0 && i < static_cast<int>(size) ? i : -1;
}

char axis_char(char first, uint32_t index)
{
    return static_cast<char>(static_cast<int>(first) + static_cast<int>(index));
}

// Card already normalised; 0 with the code of column i, row j in out, -1
// for a refused key.
int code_at(const matrix_card *card, const uint8_t *key, uint32_t key_len, uint32_t i, uint32_t j,
            char *out)
{
    // Cells are numbered down each column. With 8 rows, column 2 and row 3 give base + 2 * 8 + 3 =
    // base + 19. The cast makes the product 64-bit before base is added.
    uint64_t counter = card->base + static_cast<uint64_t>(i) * card->rows + j;
    return hotp_generate(key, key_len, counter, card->hash_id, card->digits, out) == OTP_REFUSED
               ? -1
               : 0;
}

// Card already normalised; 0 with the code in out, -1 otherwise.
int cell_code(const matrix_card *card, const uint8_t *key, uint32_t key_len, char col, char row,
              char *out)
{
    int i = axis_index(col, card->first_col, card->cols);
    int j = axis_index(row, card->first_row, card->rows);
    if (i < 0 || j < 0)
        return -1;
    return code_at(card, key, key_len, static_cast<uint32_t>(i), static_cast<uint32_t>(j), out);
}

// Card already normalised; 0 with the coordinate (no NUL) at out, or -1.
int draw_cell(const matrix_card *card, char *out)
{
    unsigned char bytes[4];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return -1;
    uint32_t r;
    std::memcpy(&r, bytes, sizeof r);
    // The normalised card has 1 to 100 cells, so the divisor is never 0.
    uint32_t cell = r % (card->cols * card->rows);
    // Splits the cell number the way code_at builds it: 19 with 8 rows gives column 2 and row 3,
    // which is "C4" on a card starting at 'A' and '1'.
    out[0] = axis_char(card->first_col, cell / card->rows);
    out[1] = axis_char(card->first_row, cell % card->rows);
    return 0;
}

char *fail(char *out)
{
    out[0] = '\0';
    return nullptr;
}

} // namespace

char *matrix_random_cell(matrix_card *card, char *out)
{
    if (card == nullptr || out == nullptr)
        return nullptr;
    normalise_layout(card);
    if (draw_cell(card, out) != 0)
        return fail(out);
    out[2] = '\0';
    return out;
}

char *matrix_gen_challenge(matrix_card *card, uint32_t count, char *out)
{
    if (count == 0 || out == nullptr)
        return nullptr;
    if (card == nullptr)
        return fail(out);
    normalise_layout(card);
    uint32_t n = count < MATRIX_MAX_CHALLENGE_CELLS ? count : MATRIX_MAX_CHALLENGE_CELLS;
    // Pairs are written without a NUL, so the text is terminated once after the loop. A failed
    // draw empties the whole text, leaving no partial challenge.
    for (uint32_t i = 0; i < n; i++)
        if (draw_cell(card, out + 2 * i) != 0)
            return fail(out);
    out[2 * n] = '\0';
    return out;
}

char *matrix_cell_code(matrix_card *card, const uint8_t *key, uint32_t key_len,
                       const char *coordinate, char *out)
{
    if (card == nullptr || coordinate == nullptr || out == nullptr)
        return nullptr;
    normalise_all(card);
    // The first character is tested before the second, so an empty coordinate is not read past its
    // NUL. Characters after the second are ignored.
    if (coordinate[0] == '\0' || coordinate[1] == '\0')
        return nullptr;
    return cell_code(card, key, key_len, coordinate[0], coordinate[1], out) == 0 ? out : nullptr;
}

char *matrix_calc_response(matrix_card *card, const uint8_t *key, uint32_t key_len,
                           const char *coordinates, char *out)
{
    if (coordinates == nullptr || coordinates[0] == '\0' || out == nullptr)
        return nullptr;
    out[0] = '\0';
    if (card != nullptr)
        normalise_all(card);
    for (uint32_t i = 0; i < MATRIX_MAX_CHALLENGE_CELLS; i++) {
        const char *pair = coordinates + 2 * i;
        // Stopping at the first NUL also keeps the next round from reading beyond the end of the
        // text.
        if (pair[0] == '\0' || pair[1] == '\0')
            break;
        // The NULL test comes first because the output offset reads card->digits. Each code starts
        // on the NUL of the one before: with 3 digits they begin at 0, 3 and 6, and the last NUL
        // ends the text.
        if (card == nullptr ||
            cell_code(card, key, key_len, pair[0], pair[1], out + i * card->digits) != 0)
            return fail(out);
    }
    return out;
}

char *matrix_gen_cells(matrix_card *card, uint32_t count, char *out)
{
    if (card == nullptr || out == nullptr)
        return nullptr;
    normalise_layout(card);
    // count is not capped here, unlike in matrix_gen_challenge, so out must hold 3 * count bytes.
    for (uint32_t i = 0; i < count; i++) {
        if (draw_cell(card, out + 3 * i) != 0)
            return fail(out);
        out[3 * i + 2] = '\0';
    }
    return out;
}

char *matrix_calc_cells(matrix_card *card, const uint8_t *key, uint32_t key_len, uint32_t count,
                        const char *coordinates, char *out)
{
    if (card == nullptr || coordinates == nullptr || out == nullptr)
        return nullptr;
    normalise_all(card);
    for (uint32_t i = 0; i < count; i++) {
        const char *c = coordinates + 3 * i;
        // A failure stops here and leaves the codes of earlier coordinates in out, so the contents
        // count only when the result is not NULL.
        if (cell_code(card, key, key_len, c[0], c[1], out + MATRIX_CELLS_STRIDE * i) != 0)
            return nullptr;
    }
    return out;
}

void matrix_print_card(matrix_card *card, const uint8_t *key, uint32_t key_len)
{
    if (card == nullptr)
        return;
    normalise_all(card);
    char code[max_digits + 1];
    // The first cell is computed as a trial, so a refused key prints nothing at all. The key is
    // the same for the other cells, which is why the loop below ignores the result.
    if (code_at(card, key, key_len, 0, 0, code) != 0)
        return;

    // Each column is a field of digits + 2 characters: its letter after
    // (digits + 2) / 2 blanks in the header, " code " in the rows.
    uint32_t width = card->digits + 2;
    // With 3 digits the width is 5 and the letter follows 2 blanks, which puts it above the middle
    // digit.
    uint32_t before = width / 2;
    // These two blanks stand over the row character and the space that begin each row.
    std::fputs("  ", stdout);
    for (uint32_t i = 0; i < card->cols; i++) {
        for (uint32_t b = 0; b < width; b++)
            std::putchar(b == before ? axis_char(card->first_col, i) : ' ');
    }
    std::putchar('\n');
    for (uint32_t j = 0; j < card->rows; j++) {
        std::putchar(axis_char(card->first_row, j));
        std::putchar(' ');
        for (uint32_t i = 0; i < card->cols; i++) {
            code_at(card, key, key_len, i, j, code);
            std::putchar(' ');
            std::fputs(code, stdout);
            std::putchar(' ');
        }
        std::putchar('\n');
    }
}
