/*
 * Offers the OCRA operations on a handle whose draft flag is set. The flag makes the engine treat
 * numeric and hexadecimal questions like the others: their characters go into Q as given, and no
 * big-number conversion runs before compute or verify. Apart from creation, each function forwards
 * to its ocra counterpart, so results, limits and NULL handling are those of the engine.
 */
#include "algorithms/ocra_draft.h"

#include "algorithms/ocra.h"
#include "algorithms/ocra_input.h"

#include <cstdlib>

// An OCRA handle that keeps every question as characters in Q; each
// operation is the OCRA engine's on it.
struct ocradft_handle : ocra_handle {};

ocradft_handle *ocradft_new(const char *suite, const uint8_t *key, uint32_t key_len)
{
    ocradft_handle *h = static_cast<ocradft_handle *>(std::calloc(1, sizeof(ocradft_handle)));
    if (h == nullptr)
        return nullptr;
    // Must be set before ocra_setup, which installs the suite and uses the flag to decide whether
    // a question text buffer is needed. That is why ocra_new cannot be used here.
    h->draft = 1;
    if (ocra_setup(h, suite, key, key_len) != 0) {
        // A plain free is enough, since ocra_setup has already released the inner buffers.
        std::free(h);
        return nullptr;
    }
    return h;
}

void ocradft_free(ocradft_handle *h)
{
    // The derived struct adds no members, so the engine's wipe of an ocra_handle covers the whole
    // object.
    ocra_free(h);
}

int ocradft_set_key(ocradft_handle *h, const uint8_t *key, uint32_t key_len)
{
    return ocra_set_key(h, key, key_len);
}

int ocradft_set_suite(ocradft_handle *h, const char *suite)
{
    return ocra_set_suite(h, suite);
}

int ocradft_reparse_suite(ocradft_handle *h, const char *suite)
{
    // Without a text buffer to require, this depends only on the suite parsing and its layout
    // fitting the present capacity.
    return ocra_reparse_suite(h, suite);
}

int ocradft_has_counter(const ocradft_handle *h)
{
    return ocra_has_counter(h);
}

int ocradft_has_pin(const ocradft_handle *h)
{
    return ocra_has_pin(h);
}

int ocradft_has_session(const ocradft_handle *h)
{
    return ocra_has_session(h);
}

int ocradft_has_time(const ocradft_handle *h)
{
    return ocra_has_time(h);
}

uint32_t ocradft_get_time_step(const ocradft_handle *h)
{
    return ocra_get_time_step(h);
}

uint32_t ocradft_get_question_format(const ocradft_handle *h)
{
    return ocra_get_question_format(h);
}

uint32_t ocradft_get_digits(const ocradft_handle *h)
{
    return ocra_get_digits(h);
}

int ocradft_set_counter(ocradft_handle *h, uint64_t counter)
{
    return ocra_set_counter(h, counter);
}

uint64_t ocradft_get_counter(const ocradft_handle *h)
{
    return ocra_get_counter(h);
}

int ocradft_set_time(ocradft_handle *h, uint64_t seconds)
{
    return ocra_set_time(h, seconds);
}

uint64_t ocradft_get_time(const ocradft_handle *h)
{
    return ocra_get_time(h);
}

int ocradft_set_pin(ocradft_handle *h, const char *pin)
{
    return ocra_set_pin(h, pin);
}

int ocradft_set_session(ocradft_handle *h, const uint8_t *data, uint32_t len)
{
    return ocra_set_session(h, data, len);
}

int ocradft_set_question(ocradft_handle *h, const char *question, uint32_t len)
{
    // Dots stay in Q as characters, because the step that strips them belongs to the skipped
    // conversion.
    return ocra_set_question(h, question, len);
}

int ocradft_append_question(ocradft_handle *h, const char *piece, uint32_t len)
{
    return ocra_append_question(h, piece, len);
}

void ocradft_clear_question(ocradft_handle *h)
{
    ocra_clear_question(h);
}

char *ocradft_compute(ocradft_handle *h, char *out, int *digits_out)
{
    return ocra_compute(h, out, digits_out);
}

int ocradft_verify(ocradft_handle *h, uint32_t counter_window, uint32_t time_window,
                   const char *response)
{
    return ocra_verify(h, counter_window, time_window, response);
}

char *ocradft_gen_question(ocradft_handle *h, char *out, uint32_t *len)
{
    // The draft flag also selects the bytewise mode of the random digits instead of the grouped
    // one.
    return ocra_gen_question(h, out, len);
}
