/* Built as strict C99 with -pedantic -Werror: the public header must stay
 * usable from C, and its layout assertions must hold there too. */
#include "varnok.h"

#include <stdio.h>

int main(void)
{
    pdata rec;
    rec.type = 0;
    if (sizeof rec != VARNOK_PDATA_SIZE || offsetof(pdata, text_area) != 672) {
        fprintf(stderr, "layout mismatch\n");
        return 1;
    }
    return rec.type;
}
