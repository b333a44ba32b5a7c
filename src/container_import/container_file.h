// Reading a key-container file into the XML reader of one reading attempt.
#ifndef VARNOK_CONTAINER_IMPORT_CONTAINER_FILE_H
#define VARNOK_CONTAINER_IMPORT_CONTAINER_FILE_H

#include "container_import/xml_reader.h"

#include <cstdint>
#include <cstdio>

// Feeds the open file to xml in chunks, then the empty final chunk that
// makes a document cut short fail, and stops once the reader fails. error is
// the attempt's own code, which the handlers set while the file is fed. The
// answer: KC_FILE_OPEN for a read error while the reader still accepted the
// document; for a reader that failed, error, or KC_NOT_OF_KIND while error
// is KC_OK; else error. The chunk buffer is wiped: documents carry secrets.
int feed_container_file(std::FILE *file, xml_reader *xml, const int32_t &error);

#endif
