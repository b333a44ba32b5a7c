// Reading a key-container file into the XML reader of one reading attempt.
#ifndef VARNOK_CONTAINER_IMPORT_CONTAINER_FILE_H
#define VARNOK_CONTAINER_IMPORT_CONTAINER_FILE_H

#include "container_import/xml_reader.h"

#include <cstdint>
#include <cstdio>

// Reads up to want bytes of a document into buf and answers the count;
// fewer only at its end or on a read error, which sets *failed.
typedef std::size_t (*container_read_fn)(void *source, char *buf, std::size_t want, bool *failed);

// Feeds the document that read_chunk gives to xml in chunks, then the
// empty final chunk that makes a document cut short fail, and stops once
// the reader fails. error is the attempt's own code, which the handlers set
// while the document is fed. The answer: KC_FILE_READ for a read error while the
// reader still accepted the document; for a reader that failed, error, or
// KC_NOT_OF_KIND while error is KC_OK; else error. Chunks are 8 KiB while
// Expat holds no longer token, else as long as the pending token, so a
// document costs time linear in its length. The chunk buffer is wiped:
// documents carry secrets.
int feed_container(container_read_fn read_chunk, void *source, xml_reader *xml,
                   const int32_t &error);

// feed_container of the open file, not yet read from, which is read
// unbuffered so that no copy of the text stays in the stream's buffer.
int feed_container_file(std::FILE *file, xml_reader *xml, const int32_t &error);

#endif
