// Import records and their list: zero-filled records, ownership, and the
// NULL cases every caller relies on.
#include "container_import/import_records.h"

#include <gtest/gtest.h>

#include "engine/memory.h"

namespace {

// Every text is a separate dup_string copy, so freeing the record has five strings to release. The
// caller owns the result until it frees it or pushes it onto a list.
pskc_record *record_with_texts()
{
    pskc_record *r = new_pskc_record();
    r->serial = dup_string("987654321");
    r->secret = dup_string("3132333435363738393031323334353637383930");
    r->cr_suite = dup_string("OCRA-1:HOTP-SHA1-6:QN08");
    r->sig_suite = dup_string("OCRA-1:HOTP-SHA1-8:QA08");
    r->ha_suite = dup_string("OCRA-1:HOTP-SHA1-6:QH08");
    return r;
}

TEST(ImportRecord, NewIsZeroFilled)
{
    pskc_record *r = new_pskc_record();
    ASSERT_NE(r, nullptr);
    // Checking raw bytes instead of named fields also covers padding and any field added later.
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(r);
    for (std::size_t i = 0; i < sizeof *r; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    free_pskc_record(&r);
    EXPECT_EQ(r, nullptr);
}

TEST(ImportRecord, FreeReleasesTextsAndAcceptsNull)
{
    pskc_record *r = record_with_texts();
    free_pskc_record(&r);
    EXPECT_EQ(r, nullptr);
    // r is already null here, so this passes a pointer to a null record, while the next call
    // passes no pointer at all.
    free_pskc_record(&r);
    free_pskc_record(nullptr);
}

TEST(RecordList, PushClearAndFree)
{
    pskc_record_list *list = new_record_list();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->empty());

    pskc_record *first = record_with_texts();
    pskc_record *second = new_pskc_record();
    push_record(list, first);
    // A null record adds no entry: three pushes give size 2, with second at index 1.
    push_record(list, nullptr);
    push_record(list, second);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0], first);
    EXPECT_EQ((*list)[1], second);

    pskc_record *orphan = new_pskc_record();
    push_record(nullptr, orphan); // no list: the caller keeps the record
    free_pskc_record(&orphan);

    // first and second now belong to the list, so the test neither frees them nor uses them after
    // this.
    clear_pskc_record_list(list);
    EXPECT_TRUE(list->empty());
    // Shows that a cleared list can be refilled, and leaves a record in it for the free below.
    push_record(list, record_with_texts());
    EXPECT_EQ(list->size(), 1u);

    free_pskc_record_list(&list);
    EXPECT_EQ(list, nullptr);
    free_pskc_record_list(&list);
    free_pskc_record_list(nullptr);
    clear_pskc_record_list(nullptr);
}

} // namespace
