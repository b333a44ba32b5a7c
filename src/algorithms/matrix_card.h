// The matrix card: a printed grid whose cell at column index i and row index
// j holds the HOTP code of counter base + i * rows + j. A coordinate is a
// column character (first_col onwards) followed by a row character
// (first_row onwards), compared as signed characters.
//
// Every function normalises the card's defaulted fields and writes them
// back: cols 0 or above 10 becomes 10, rows 0 or above 10 becomes 8, first_col
// 0 becomes 'A', first_row 0 becomes '1', and (where codes are made) digits 0
// or above 8 becomes 3. Random cells come from OpenSSL's RAND_bytes; a failed
// draw fails the call.
#ifndef VARNOK_ALGORITHMS_MATRIX_CARD_H
#define VARNOK_ALGORITHMS_MATRIX_CARD_H

#include <cstdint>

struct matrix_card {
    uint32_t cols;
    uint32_t rows;
    uint32_t digits;  // digits of each cell code
    uint64_t base;    // counter of the first cell
    uint32_t hash_id; // hash of the cell codes (see hmac_by_id.h)
    char first_col;
    char first_row;
};

// Most cells of one challenge and of one response.
constexpr uint32_t MATRIX_MAX_CHALLENGE_CELLS = 8;
// Stride of the codes written by matrix_calc_cells.
constexpr uint32_t MATRIX_CELLS_STRIDE = 11;

// One random coordinate and a NUL into out (3 bytes); NULL for a NULL card
// or out, or (with out[0] = NUL) a failed draw.
char *matrix_random_cell(matrix_card *card, char *out);

// min(count, 8) random coordinates packed without separators, then a NUL
// (2 * min(count, 8) + 1 bytes); cells may repeat. NULL for count 0 or a
// NULL out, or (with out[0] = NUL) when a cell cannot be drawn.
char *matrix_gen_challenge(matrix_card *card, uint32_t count, char *out);

// The code of the cell at the 2-character coordinate (digits + 1 bytes);
// NULL for a NULL card, coordinate or out, a coordinate shorter than two
// characters or outside the card, or a refused key (out then empty).
char *matrix_cell_code(matrix_card *card, const uint8_t *key, uint32_t key_len,
                       const char *coordinate, char *out);

// The codes of up to 8 coordinate pairs of the text, one after another
// (8 * digits + 1 bytes); a lone trailing character is ignored. NULL for a
// NULL or empty text or a NULL out, or (with out[0] = NUL) when a cell code
// cannot be made.
char *matrix_calc_response(matrix_card *card, const uint8_t *key, uint32_t key_len,
                           const char *coordinates, char *out);

// count random coordinates, each two characters and a NUL at a 3-byte
// stride; NULL for a NULL card or out, or (with out[0] = NUL) a failed draw.
char *matrix_gen_cells(matrix_card *card, uint32_t count, char *out);

// The codes of count coordinates given at a 3-byte stride, code i at
// out + 11 * i; NULL for a NULL argument or at the first coordinate whose
// code cannot be made.
char *matrix_calc_cells(matrix_card *card, const uint8_t *key, uint32_t key_len, uint32_t count,
                        const char *coordinates, char *out);

// Prints the whole card to standard output; nothing for a NULL card or a
// refused key.
void matrix_print_card(matrix_card *card, const uint8_t *key, uint32_t key_len);

#endif
