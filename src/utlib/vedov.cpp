// The template engine's data: template, variables and tables.
#include "utlib/vedov.h"

#include "utlib/strings.h"
#include "utlib/wiped_strings.h"

#include <algorithm>
#include <cstdarg>
#include <iterator>
#include <utility>

namespace utlib {

namespace {

void wipe_row(std::vector<std::string> &row)
{
    for (std::string &cell : row)
        wipe_string(cell);
}

void wipe_rows(htt_table &t)
{
    for (std::vector<std::string> &row : t.rows)
        wipe_row(row);
}

// Removes the entry of a non-empty name, its value wiped first.
template <typename Map, typename Wipe>
void erase_wiped(Map &map, const std::string &name, Wipe wipe)
{
    if (name.empty())
        return;
    const auto found = map.find(name);
    if (found == map.end())
        return;
    wipe(found->second);
    map.erase(found);
}

} // namespace

Vedov::~Vedov()
{
    wipe_values();
}

Vedov &Vedov::operator=(const Vedov &other)
{
    if (this == &other)
        return *this;
    // The values given up are wiped; the rest is a plain copy of every
    // member.
    wipe_values();
    template_ = other.template_;
    variables_ = other.variables_;
    tables_ = other.tables_;
    current_table_ = other.current_table_;
    current_row_ = other.current_row_;
    current_line_ = other.current_line_;
    source_ = other.source_;
    std::copy(std::begin(other.date_text_), std::end(other.date_text_), date_text_);
    std::copy(std::begin(other.time_text_), std::end(other.time_text_), time_text_);
    errors_ = other.errors_;
    clock_ = other.clock_;
    return *this;
}

void Vedov::wipe_values()
{
    for (auto &entry : variables_)
        wipe_string(entry.second);
    for (auto &entry : tables_)
        wipe_rows(entry.second);
}

void Vedov::templet(const std::string &text)
{
    template_ = text;
    source_ = "Read from string";
}

bool Vedov::templet_file(const std::string &path)
{
    std::string text;
    // Read into a local first, so a failed read keeps the previous template; only source_ and the
    // error list change.
    if (!read_text_file(text, path)) {
        source_ = "Error: Can't open file " + path;
        add_error(0, source_);
        return false;
    }
    template_.swap(text);
    source_ = path;
    return true;
}

void Vedov::set_var(const std::string &name, const std::string &value)
{
    if (name.empty())
        return;
    std::string &slot = variables_[name];
    wipe_string(slot);
    slot = value;
}

void Vedov::unset_var(const std::string &name)
{
    erase_wiped(variables_, name, wipe_string);
}

void Vedov::clear()
{
    wipe_values();
    variables_.clear();
    tables_.clear();
}

void Vedov::table(const std::string &name, const char *first, ...)
{
    std::vector<std::string> fields;
    va_list args;
    va_start(args, first);
    // Only a null const char pointer ends the list, so each call has to pass one. Empty names are
    // skipped: "a", "", "b" make two fields.
    for (const char *field = first; field != nullptr; field = va_arg(args, const char *)) {
        if (*field != '\0')
            fields.emplace_back(field);
    }
    va_end(args);
    define_table(name, std::move(fields));
}

void Vedov::table(const std::string &name, std::nullptr_t)
{
    define_table(name, {});
}

void Vedov::define_table(const std::string &name, std::vector<std::string> fields)
{
    if (variables_.find(name) == variables_.end())
        set_var(name, name);
    htt_table &t = tables_[name];
    t.field_count = static_cast<int>(fields.size());
    t.row_count = 0;
    t.cursor = 0;
    t.field_names = std::move(fields);
    wipe_rows(t);
    t.rows.clear();
}

void Vedov::drop_table(const std::string &name)
{
    erase_wiped(tables_, name, wipe_rows);
}

htt_table *Vedov::existing_table(const std::string &name, const char *operation)
{
    // The error is recorded here, so callers simply return on a null pointer.
    const auto found = tables_.find(name);
    if (found != tables_.end())
        return &found->second;
    add_error(0, "Error: Call table() to init $" + name + " first, in " + operation + "()");
    return nullptr;
}

// Pads row to the table's fields and appends it.
void Vedov::append_row(htt_table &t, std::vector<std::string> row)
{
    // Short rows are filled with empty strings, because set and sort_table index a row by field
    // number without checking its length. A longer row is not cut.
    if (row.size() < t.field_names.size())
        row.resize(t.field_names.size());
    t.rows.push_back(std::move(row));
    ++t.row_count;
}

void Vedov::set_row(const std::string &name, const char *first, ...)
{
    htt_table *t = existing_table(name, "set_row");
    if (t == nullptr)
        return;
    // Values past the last field are never read, so a missing null pointer
    // after them does no harm. The first value counts even without fields.
    // Room for all cells at once: a vector that grows would leave copies of
    // short values behind.
    std::vector<std::string> row;
    row.reserve(std::max<std::size_t>(t->field_names.size(), 1));
    va_list args;
    va_start(args, first);
    for (const char *value = first; value != nullptr; value = va_arg(args, const char *)) {
        row.emplace_back(value);
        if (row.size() >= t->field_names.size())
            break;
    }
    va_end(args);
    append_row(*t, std::move(row));
}

void Vedov::set_row(const std::string &name, std::nullptr_t)
{
    // The row is still appended, with an empty value for each field.
    if (htt_table *t = existing_table(name, "set_row"))
        append_row(*t, {});
}

void Vedov::set_row(const std::string &name, const std::vector<std::string> &values)
{
    htt_table *t = existing_table(name, "set_row");
    if (t == nullptr)
        return;
    // As many values as the list form reads: one per field, and the first
    // even without fields.
    const std::size_t n = std::min(values.size(), std::max<std::size_t>(t->field_names.size(), 1));
    append_row(*t, std::vector<std::string>(values.begin(),
                                            values.begin() + static_cast<std::ptrdiff_t>(n)));
}

void Vedov::format_row(const std::string &name, const char *format, ...)
{
    htt_table *t = existing_table(name, "format_row");
    if (t == nullptr)
        return;
    std::vector<std::string> row;
    row.reserve(std::max<std::size_t>(t->field_names.size(), 1));
    va_list args;
    va_start(args, format);
    for (std::string item : split_string(format != nullptr ? format : "", std::string(HTT_COMMA))) {
        trim(item, default_blanks);
        if (item == HTT_FMT_S) {
            const char *text = va_arg(args, const char *);
            row.emplace_back(text != nullptr ? text : "");
        } else {
            row.push_back(long_to_string(va_arg(args, long), std::ios_base::dec));
        }
        if (row.size() >= t->field_names.size())
            break;
    }
    va_end(args);
    append_row(*t, std::move(row));
}

void Vedov::set(const std::string &name, int row, const std::string &field,
                const std::string &value)
{
    htt_table *t = existing_table(name, "set");
    if (t == nullptr)
        return;
    if (row < 1 || row > t->row_count) {
        add_error(0, "Error: $" + name + " row out of range, in set()");
        return;
    }
    const int index = field_index(name, field);
    if (index >= 0) {
        std::string &cell =
            t->rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(index)];
        wipe_string(cell);
        cell = value;
    }
}

void Vedov::unset_row(const std::string &name, int row)
{
    htt_table *t = existing_table(name, "unset_row");
    if (t == nullptr || row < 1 || row > t->row_count)
        return;
    wipe_row(t->rows[static_cast<std::size_t>(row - 1)]);
    t->rows.erase(t->rows.begin() + (row - 1));
    --t->row_count;
}

void Vedov::sort_table(const std::string &name, const std::string &field, int descending)
{
    htt_table *t = existing_table(name, "sort_table");
    if (t == nullptr)
        return;
    const int index = field_index(name, field);
    if (index < 0) {
        add_error(0, "Warning: field .$" + field + " not defined in tabel \"" + name +
                         "\", in sort_table()");
        return;
    }
    // A stable sort leaves the rows exactly where exchanging neighbours
    // would; std::string compares unsigned bytes, a prefix first.
    const auto i = static_cast<std::size_t>(index);
    std::vector<std::vector<std::string>> &rows = t->rows;
    // Values compare as text, so "10" comes before "9" when ascending. Both comparisons are
    // strict, as stable_sort requires, and rows with equal values keep their order in either
    // direction.
    if (descending != 0)
        std::stable_sort(rows.begin(), rows.end(),
                         [i](const auto &a, const auto &b) { return a[i] > b[i]; });
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [i](const auto &a, const auto &b) { return a[i] < b[i]; });
}

void Vedov::add_error(int line, const std::string &message)
{
    if (!message.empty())
        errors_.emplace(line, message);
}

int Vedov::field_index(const std::string &table_name, const std::string &field_name) const
{
    const auto found = tables_.find(table_name);
    if (found == tables_.end())
        return -1;
    const htt_table &t = found->second;
    // Takes the smaller of field_count and the number of names, with a negative count as 0, so the
    // loop stays inside field_names. If a name occurs twice, the first one is found.
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(t.field_count, 0)), t.field_names.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (t.field_names[i] == field_name)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace utlib
