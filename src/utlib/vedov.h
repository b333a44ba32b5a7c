// Vedov, the text template engine: named variables and tables of rows fill
// a template whose directives are written "([" ... "])"; loops repeat a
// stretch once per row, conditional blocks choose one stretch among several.
// Text outside directives is copied unchanged.
//
// Problems are never returned: each is recorded as a message ("Error: ..."
// or "Warning: ...") with the template line it was found on, and a render
// can show them in a trailer comment after its output. A render always
// finishes. One object is used by one thread at a time.
//
// Values may be secrets: every variable value and table cell, and every
// text a render makes of them, is wiped before its memory goes back
// (overwritten, removed, cleared, or with the object). The text that
// output_string returns is the caller's to wipe.
#ifndef VARNOK_UTLIB_VEDOV_H
#define VARNOK_UTLIB_VEDOV_H

#include <cstddef>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace utlib {

// The markup of the template language.
inline constexpr std::string_view HTT_BEGIN = "([";
inline constexpr std::string_view HTT_END = "])";
inline constexpr std::string_view HTT_LPAREN = "(";
inline constexpr std::string_view HTT_RPAREN = ")";
inline constexpr std::string_view HTT_COMMA = ",";
inline constexpr std::string_view HTT_NEWLINE = "\n";
inline constexpr std::string_view HTT_VAR = "$";
inline constexpr std::string_view HTT_DATE = "%DATE";
inline constexpr std::string_view HTT_TIME = "%TIME";
inline constexpr std::string_view HTT_SPACE = "%SPACE";
inline constexpr std::string_view HTT_BLANK = "%BLANK";
inline constexpr std::string_view HTT_FOR = "#FOR";
inline constexpr std::string_view HTT_ENDFOR = "#ENDFOR";
inline constexpr std::string_view HTT_FIELD = ".$";
inline constexpr std::string_view HTT_AT = "@";
inline constexpr std::string_view HTT_CURSOR = "%CURSOR";
inline constexpr std::string_view HTT_ROWS = "%ROWS";
inline constexpr std::string_view HTT_IF = "#IF";
inline constexpr std::string_view HTT_ELSIF = "#ELSIF";
inline constexpr std::string_view HTT_ELSE = "#ELSE";
inline constexpr std::string_view HTT_ENDIF = "#ENDIF";
inline constexpr std::string_view HTT_AND = "AND";
inline constexpr std::string_view HTT_OR = "OR";
inline constexpr std::string_view HTT_EQ = "==";
inline constexpr std::string_view HTT_NE = "!=";
inline constexpr std::string_view HTT_LT = "<";
inline constexpr std::string_view HTT_LE = "<=";
inline constexpr std::string_view HTT_GT = ">";
inline constexpr std::string_view HTT_GE = ">=";
// format_row items: "%s" takes a character string, any other item a long.
inline constexpr std::string_view HTT_FMT_S = "%s";
inline constexpr std::string_view HTT_FMT_D = "%d";

// A table: field names and rows of exactly field_count cells (a table
// without fields may hold rows of one cell). Numbers are stored as their
// decimal text. cursor is the 0-based row that the running or the last loop
// over the table reached.
struct htt_table {
    int field_count = 0;
    int row_count = 0;
    int cursor = 0;
    std::vector<std::string> field_names;
    std::vector<std::vector<std::string>> rows;
};

class Vedov {
public:
    // Seconds since 1970 for the %DATE and %TIME of a render.
    using Clock = std::function<std::time_t()>;

    Vedov() = default;
    Vedov(const Vedov &) = default;
    Vedov &operator=(const Vedov &other);
    virtual ~Vedov();

    // The template; templet_file keeps the earlier text and records
    // "Error: Can't open file <path>" when the file cannot be read.
    void templet(const std::string &text);
    bool templet_file(const std::string &path);

    // An empty name does nothing.
    void set_var(const std::string &name, const std::string &value);
    void unset_var(const std::string &name);
    // Removes every variable and every table.
    void clear();

    // Defines or redefines the table name with the field names up to the
    // null pointer (empty names skipped) and no rows. A variable name = name
    // is made when there is none, so that "$name" names the table. The
    // lists end with nullptr; table(name, nullptr) and set_row(name, nullptr)
    // are the forms with no field and no value.
    void table(const std::string &name, const char *first, ...) __attribute__((sentinel));
    void table(const std::string &name, std::nullptr_t);
    void drop_table(const std::string &name);

    // Appends a row of the values up to the null pointer: values past the
    // fields are ignored, missing ones are empty.
    void set_row(const std::string &name, const char *first, ...) __attribute__((sentinel));
    void set_row(const std::string &name, std::nullptr_t);
    // The same with the values in a vector.
    void set_row(const std::string &name, const std::vector<std::string> &values);
    // Appends a row from a comma-separated format: an item "%s" takes a
    // const char * (NULL gives an empty cell), any other item a long.
    void format_row(const std::string &name, const char *format, ...);
    // Rows are counted from 1 here.
    void set(const std::string &name, int row, const std::string &field, const std::string &value);
    void unset_row(const std::string &name, int row);
    // Stable sort of the rows by the bytes of one field's cells.
    void sort_table(const std::string &name, const std::string &field, int descending);

    // Render. output writes the result, with the trailer unless no_trailer,
    // as a whole new file with exactly the permission bits mode (the umask
    // plays no part and is never changed; a file that replaces another is
    // never readable by anyone else in between). False when the file could
    // not be written; whatever was at path then stays.
    bool output(const std::string &path, int no_trailer, int mode);
    void output_stdout(int no_trailer);
    std::string output_string();

    // The trailer comment of the last render: its date and time, the
    // template source, the tables and the messages.
    std::string trailer() const;

    // An empty message is not recorded.
    void add_error(int line, const std::string &message);
    // Index of the field in the table, or -1.
    int field_index(const std::string &table_name, const std::string &field_name) const;

    // Read access for callers that check a render.
    const std::multimap<int, std::string> &errors() const { return errors_; }
    const std::map<std::string, htt_table> &tables() const { return tables_; }
    const std::map<std::string, std::string> &variables() const { return variables_; }

    // Replaces the system clock (an empty clock restores it).
    void set_clock(Clock clock) { clock_ = std::move(clock); }

private:
    enum class Kind {
        variable,
        field,
        for_loop,
        end_for,
        if_block,
        elsif,
        else_branch,
        end_if,
        cursor,
        rows,
        date,
        time,
        space,
        blank,
        other
    };
    struct Frame;

    void wipe_values();
    void define_table(const std::string &name, std::vector<std::string> fields);
    htt_table *existing_table(const std::string &name, const char *operation);
    static void append_row(htt_table &t, std::vector<std::string> row);
    void parse(std::string &out);
    static long scan_directive(std::string_view text, std::size_t pos, std::string_view &body,
                               Kind &kind);
    std::string evaluate(std::string_view expression);
    std::string cell(const std::string &table_name, std::string_view field, int row) const;
    bool compare(std::string_view text);
    bool condition(std::string_view text);
    bool check_table(std::string_view operand, const std::string &name);
    htt_table &entered(const std::string &name);
    void count_lines(std::string_view literal);
    void set_date_and_time();

    std::string template_;
    std::map<std::string, std::string> variables_;
    std::map<std::string, htt_table> tables_;
    std::string current_table_;
    int current_row_ = 0;
    int current_line_ = 0;
    std::string source_;
    char date_text_[15] = {};
    char time_text_[15] = {};
    std::multimap<int, std::string> errors_;
    Clock clock_;
};

} // namespace utlib

#endif
