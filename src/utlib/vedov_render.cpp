// The template language: directives, values, conditions, loops and blocks,
// line numbers, the trailer comment and the three outputs of a render.
// Its message texts are part of the interface: callers read them as they
// stand.
#include "utlib/private_file.h"
#include "utlib/strings.h"
#include "utlib/vedov.h"
#include "utlib/wiped_strings.h"

#include <string.h>
#include <time.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

namespace utlib {

namespace {

// Renders a template in one forward scan: literal text is copied to the output, and each directive
// either emits a value or opens, advances or closes a frame on an explicit stack. The top frame
// decides whether anything is emitted, and loop frames set the current table and row from which
// evaluate() resolves references. Conditions come down to evaluate() too, through condition() and
// compare(). Problems in the template are reported with the current line rather than thrown. The
// output functions call parse() first, because the trailer reads the date, tables and errors it
// leaves behind.
bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(default_blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(default_blanks) - first + 1);
}

std::string number_text(long value)
{
    return long_to_string(value, std::ios_base::dec);
}

} // namespace

// A #FOR body or an #IF block being read. A loop keeps where its body starts
// and the line count there, so that every pass reads the body with the same
// line numbers, and the current table and row outside it, which come back
// when it ends.
struct Vedov::Frame {
    Frame(bool is_loop, bool output_on) : loop(is_loop), on(output_on) {}

    bool loop;
    bool on;            // the loop is live, or the block emits
    bool taken = false; // block: a branch was chosen (or none may be)
    std::size_t body = 0;
    int body_line = 0;
    // The loop's own row, counted from 0; parse() copies it to current_row_ when it meets a
    // directive directly inside the loop.
    int row = 0;
    std::string table;
    std::string kept_table;
    int kept_row = 0;
};

namespace {

// What a directive hands on: its whole body, the trimmed rest after the
// keyword, or nothing.
enum class Operand { whole, rest, none };

} // namespace

// Returns the length from pos through HTT_END, or -1 when no directive starts at pos or it is
// never closed. On -1 neither body nor kind is set, so the caller must test the length first. The
// body is a view into text and lives no longer than it.
long Vedov::scan_directive(std::string_view text, std::size_t pos, std::string_view &body,
                           Kind &kind)
{
    // Tried in this order. Leading blanks are not skipped, so a body that
    // begins with one is of the kind other.
    static constexpr struct {
        std::string_view token;
        bool exact; // the body is the token, rather than begins with it
        Kind kind;
        Operand operand;
    } kinds[] = {
        {HTT_VAR, false, Kind::variable, Operand::whole},
        {HTT_FIELD, false, Kind::field, Operand::whole},
        {HTT_FOR, false, Kind::for_loop, Operand::rest},
        {HTT_ENDFOR, false, Kind::end_for, Operand::none},
        {HTT_IF, false, Kind::if_block, Operand::rest},
        {HTT_ELSIF, false, Kind::elsif, Operand::rest},
        {HTT_ELSE, false, Kind::else_branch, Operand::none},
        {HTT_ENDIF, false, Kind::end_if, Operand::none},
        {HTT_CURSOR, false, Kind::cursor, Operand::whole},
        {HTT_ROWS, false, Kind::rows, Operand::whole},
        {HTT_DATE, false, Kind::date, Operand::whole},
        {HTT_TIME, false, Kind::time, Operand::whole},
        {HTT_SPACE, true, Kind::space, Operand::whole},
        {HTT_BLANK, true, Kind::blank, Operand::whole},
    };

    // substr() throws for a position beyond the end, hence the test on pos before it.
    if (pos > text.size() || !starts_with(text.substr(pos), HTT_BEGIN))
        return -1;
    const std::size_t start = pos + HTT_BEGIN.size();
    // The first HTT_END closes the directive, so a body can never contain one.
    const std::size_t end = text.find(HTT_END, start);
    if (end == std::string_view::npos)
        return -1;
    const std::string_view whole = text.substr(start, end - start);

    kind = Kind::other;
    body = {};
    for (const auto &k : kinds) {
        if (k.exact ? whole == k.token : starts_with(whole, k.token)) {
            kind = k.kind;
            // A whole body keeps its keyword, because evaluate() recognises the kind of value by
            // that same prefix.
            if (k.operand == Operand::whole)
                body = whole;
            else if (k.operand == Operand::rest)
                body = trimmed(whole.substr(k.token.size()));
            break;
        }
    }
    return static_cast<long>(end + HTT_END.size() - pos);
}

// An unknown name gets a new default entry here, which the trailer then counts and lists. Lookups
// that must not add a table use find() instead, as cell() and check_table() do.
htt_table &Vedov::entered(const std::string &name)
{
    return tables_[name];
}

// Gives an empty string for an empty or unknown table name, an unknown field, a row out of range
// or a row too short to hold the field.
std::string Vedov::cell(const std::string &table_name, std::string_view field, int row) const
{
    if (table_name.empty())
        return {};
    const auto found = tables_.find(table_name);
    if (found == tables_.end())
        return {};
    const htt_table &t = found->second;
    const int index = field_index(table_name, std::string(field));
    // The row is checked against both row_count and the stored rows, since the two are separate
    // values and indexing relies on the second.
    if (index < 0 || row < 0 || row >= t.row_count ||
        static_cast<std::size_t>(row) >= t.rows.size())
        return {};
    const std::vector<std::string> &cells = t.rows[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(index) < cells.size() ? cells[static_cast<std::size_t>(index)]
                                                          : std::string();
}

// Text that matches no keyword evaluates to itself, so literals and references can stand in the
// same places. An unknown variable gives an empty string.
std::string Vedov::evaluate(std::string_view expression)
{
    // A reference that names its table after "@" by a further expression
    // makes a chain of lookups. It is unwound here, innermost first, rather
    // than by recursion, so that no template can exhaust the stack.
    struct Lookup {
        Kind kind;
        std::string_view field;
    };
    // With F for HTT_FIELD, V for HTT_VAR and @ for HTT_AT, "Fa@Fb@Vt" pushes a, then b, and ends
    // with the value of variable t. Unwinding reads field b of the table so named, and that cell
    // names the table from which a is read.
    std::vector<Lookup> chain;
    std::string value;
    std::string_view e = expression;
    for (;;) {
        if (starts_with(e, HTT_VAR)) {
            const auto found = variables_.find(std::string(e.substr(HTT_VAR.size())));
            if (found != variables_.end())
                value = found->second;
            break;
        }
        if (starts_with(e, HTT_FIELD)) {
            const std::string_view reference = e.substr(HTT_FIELD.size());
            const std::size_t at = reference.find(HTT_AT);
            if (at == std::string_view::npos) {
                value = cell(current_table_, reference, current_row_);
                break;
            }
            chain.push_back({Kind::field, reference.substr(0, at)});
            e = reference.substr(at + HTT_AT.size());
            continue;
        }
        if (starts_with(e, HTT_CURSOR) || starts_with(e, HTT_ROWS)) {
            const Kind kind = starts_with(e, HTT_CURSOR) ? Kind::cursor : Kind::rows;
            const std::size_t at = e.find(HTT_AT);
            if (at == std::string_view::npos) {
                // Rows count from 0 inside and from 1 in the output: row 0 is shown as "1".
                value = kind == Kind::cursor ? number_text(current_row_ + 1L)
                                             : number_text(entered(current_table_).row_count);
                break;
            }
            chain.push_back({kind, {}});
            e = e.substr(at + HTT_AT.size());
            continue;
        }
        if (starts_with(e, HTT_DATE))
            value = date_text_;
        else if (starts_with(e, HTT_TIME))
            value = time_text_;
        else if (e == HTT_SPACE)
            value = " ";
        else if (e != HTT_BLANK)
            value = std::string(e);
        break;
    }

    for (auto lookup = chain.rbegin(); lookup != chain.rend(); ++lookup) {
        // The value found so far becomes the table name of the next lookup. It moves to its own
        // string so that value can be assigned again while the wiper clears the name at the end of
        // the pass.
        std::string name = std::move(value);
        string_wiper wiper(name);
        const htt_table &t = entered(name);
        if (lookup->kind == Kind::cursor)
            value = number_text(t.cursor + 1L);
        else if (lookup->kind == Kind::rows)
            value = number_text(t.row_count);
        else
            value = cell(name, lookup->field, t.cursor);
    }
    return value;
}

// Splits at the first operator in table order that occurs anywhere in the text, not at the
// leftmost one. Both sides are trimmed and evaluated before they are compared.
bool Vedov::compare(std::string_view text)
{
    // Tried in this order, so that "<=" is not read as "<".
    static constexpr std::string_view operators[] = {HTT_EQ, HTT_NE, HTT_LE,
                                                     HTT_LT, HTT_GE, HTT_GT};
    for (std::size_t op = 0; op < sizeof operators / sizeof operators[0]; ++op) {
        const std::size_t at = text.find(operators[op]);
        if (at == std::string_view::npos)
            continue;
        std::string left = evaluate(trimmed(text.substr(0, at)));
        string_wiper left_wiper(left);
        std::string right = evaluate(trimmed(text.substr(at + operators[op].size())));
        string_wiper right_wiper(right);
        int order;
        // Two digit strings compare as numbers: "10" is greater than "9" here, while strcmp()
        // would put it first.
        if (is_digits(left, false) && is_digits(right, false)) {
            const int a = string_to_long(left, std::ios_base::dec);
            const int b = string_to_long(right, std::ios_base::dec);
            order = a < b ? -1 : a > b ? 1 : 0;
        } else {
            order = std::strcmp(left.c_str(), right.c_str());
        }
        // The case numbers are indexes into operators[], so the two must be reordered together.
        switch (op) {
        case 0: return order == 0;
        case 1: return order != 0;
        case 2: return order <= 0;
        case 3: return order < 0;
        case 4: return order >= 0;
        default: return order > 0;
        }
    }
    std::string value = evaluate(text);
    string_wiper wiper(value);
    // Without an operator, a value holds unless it is empty or exactly "0"; "00" therefore counts
    // as true.
    return !value.empty() && value != "0";
}

// Decides an HTT_AND or HTT_OR list, or a single comparison when neither keyword leads the text.
bool Vedov::condition(std::string_view text)
{
    bool all;
    std::string_view list;
    if (starts_with(text, HTT_AND)) {
        all = true;
        list = text.substr(HTT_AND.size());
    } else if (starts_with(text, HTT_OR)) {
        all = false;
        list = text.substr(HTT_OR.size());
    } else {
        return compare(text);
    }
    // The length test keeps list.size() - 2 below from wrapping. A malformed list is only warned
    // about and then decided as one plain comparison.
    if (!starts_with(list, HTT_LPAREN) || list.size() < 2 || !ends_with(list, HTT_RPAREN)) {
        add_error(current_line_, "Warning: Maybe wrong HTT_AND or HTT_OR script");
        return compare(text);
    }
    const std::string items(list.substr(1, list.size() - 2));
    const std::vector<std::string> pieces = split_string(items, std::string(HTT_COMMA));
    // No pieces means false for both keywords; the loop below would otherwise give true for
    // HTT_AND.
    if (pieces.empty())
        return false;
    for (const std::string &item : pieces) {
        // Stops at the first item that settles the result: false for HTT_AND, true for HTT_OR. For
        // HTT_AND over true, false, true, the second item returns false and the third is never
        // evaluated.
        if (compare(trimmed(item)) != all)
            return !all;
    }
    return all;
}

// A loop may run only over a known table with at least one row. The warning shows both the operand
// as written and the name it evaluated to.
bool Vedov::check_table(std::string_view operand, const std::string &name)
{
    const auto found = tables_.find(name);
    if (found != tables_.end() && found->second.row_count >= 1)
        return true;
    add_error(current_line_, "Warning: table " + std::string(operand) + " \"" + name +
                                 "\" not defined or not set data");
    return false;
}

// Lines count from 0, and the trailer adds one. parse() passes only literal text, so a newline
// inside a directive is not counted.
void Vedov::count_lines(std::string_view literal)
{
    for (const char c : literal) {
        if (c == HTT_NEWLINE[0] && current_line_ < INT_MAX - 1)
            ++current_line_;
    }
}

void Vedov::set_date_and_time()
{
    const std::time_t now = clock_ ? clock_() : std::time(nullptr);
    struct tm local {};
    // If the conversion fails, the zeroed fields print as "1900-1-0" and "0:0:0".
    if (localtime_r(&now, &local) == nullptr)
        local = tm{};
    char text[64];
    // Numbers are not padded: 5 March 2024, 09:07:02 gives "2024-3-5" and "9:7:2".
    std::snprintf(text, sizeof text, "%ld-%d-%d", local.tm_year + 1900L, local.tm_mon + 1,
                  local.tm_mday);
    copy_bounded(date_text_, text, sizeof date_text_);
    std::snprintf(text, sizeof text, "%d:%d:%d", local.tm_hour, local.tm_min, local.tm_sec);
    copy_bounded(time_text_, text, sizeof time_text_);
}

void Vedov::parse(std::string &out)
{
    // Set before the test for an empty template, so that the trailer has a date and time in that
    // case too.
    set_date_and_time();
    if (template_.empty()) {
        add_error(0, "Error: Templet not initialized");
        return;
    }
    // Clears what an earlier render left; variables and tables stay as the caller set them.
    errors_.clear();
    current_table_.clear();
    current_row_ = 0;
    current_line_ = 0;

    // Values are secrets to the render too: a buffer the output leaves
    // behind when it grows, and every value once copied, is wiped.
    const auto emit = [&out](std::string_view piece) { append_wiping(out, piece); };
    const auto emit_value = [&](std::string_view expression) {
        std::string value = evaluate(expression);
        emit(value);
        wipe_string(value);
    };

    // Loops and blocks nest on this stack rather than on the call stack.
    const std::string_view text = template_;
    std::vector<Frame> frames;
    // Opens a frame even for a loop that is not live, so that its HTT_ENDFOR finds a match. The
    // operand is evaluated while the outer table is still current. An inactive loop skips
    // check_table() and so gives no warning.
    const auto push_loop = [&](std::string_view operand, bool active, std::size_t body) {
        Frame f{true, false};
        f.kept_table = current_table_;
        f.kept_row = current_row_;
        f.table = evaluate(operand);
        f.on = active && check_table(operand, f.table);
        current_table_ = f.table;
        entered(f.table).cursor = 0;
        f.body = body;
        f.body_line = current_line_;
        frames.push_back(std::move(f));
    };
    const auto push_block = [&](std::string_view operand, bool active) {
        Frame f{false, active && condition(operand)};
        // A block in a silent region starts as taken, which keeps all its later branches closed.
        // An active block whose condition fails starts with taken false, so a later branch may
        // open.
        f.taken = !active || f.on;
        frames.push_back(std::move(f));
    };
    const auto pop = [&] {
        Frame f = std::move(frames.back());
        frames.pop_back();
        if (!f.loop)
            return;
        // Leaving the outermost frame clears the current table; otherwise the one saved by
        // push_loop() returns.
        if (frames.empty()) {
            current_table_.clear();
            current_row_ = 0;
        } else {
            current_table_ = std::move(f.kept_table);
            current_row_ = f.kept_row;
            // The inner loop may have run over the same table and moved its cursor. If the outer
            // loop stands at row 2, the cursor goes back to 2.
            entered(current_table_).cursor = f.kept_row;
        }
    };
    const auto missing_end = [&]() -> const char * {
        return frames.back().loop ? "Error: Can't find HTT_ENDFOR" : "Error: Can't find HTT_ENDIF";
    };

    std::size_t pos = 0;
    for (;;) {
        // Fetched anew on every pass, because pushing or popping a frame can invalidate the
        // pointer. The frame's on flag already takes in all enclosing frames, since each was
        // opened with the state outside it.
        Frame *frame = frames.empty() ? nullptr : &frames.back();
        const bool on = frame == nullptr || frame->on;
        const char *where = frame == nullptr ? "parse()"
                            : frame->loop    ? "parse_for()"
                                             : "parse_if()";

        const std::size_t begin = text.find(HTT_BEGIN, pos);
        if (begin == std::string_view::npos) {
            if (on)
                emit(text.substr(pos));
            if (frame == nullptr)
                return;
            // The body runs to the end; so do all that enclose it.
            add_error(current_line_, missing_end());
            // With pos at the end, the following passes emit nothing more and only report and
            // close the remaining frames. Two open frames give two errors, and the third pass
            // returns.
            pos = text.size();
            pop();
            continue;
        }
        const std::string_view literal = text.substr(pos, begin - pos);
        if (on)
            emit(literal);
        count_lines(literal);

        std::string_view body;
        Kind kind;
        const long length = scan_directive(text, begin, body, kind);
        if (length < 0) {
            add_error(current_line_, "Error: Can't find HTT_END");
            // An unclosed directive is emitted as plain text from its HTT_BEGIN on.
            if (on)
                emit(text.substr(begin));
            if (frame == nullptr)
                return;
            add_error(current_line_, missing_end());
            pos = text.size();
            pop();
            continue;
        }
        const std::size_t after = begin + static_cast<std::size_t>(length);
        pos = after;
        // A row advanced at HTT_ENDFOR reaches current_row_ here, at the next directive. Inside a
        // block the row was already set when the block's opening directive was read in the loop.
        if (frame != nullptr && frame->loop)
            current_row_ = frame->row;

        switch (kind) {
        case Kind::variable:
        case Kind::date:
        case Kind::time:
        case Kind::space:
        case Kind::blank:
            if (on)
                emit_value(body);
            break;
        case Kind::field:
        case Kind::cursor:
            // A block is enough to allow these; only outside every frame are they errors, even
            // when they name a table.
            if (frame == nullptr)
                add_error(current_line_, std::string("Error: Unexpected script, in ") + where);
            else if (on)
                emit_value(body);
            break;
        case Kind::rows:
            // The row count has a value only inside an expression; as a directive of its own it is
            // an error everywhere.
            add_error(current_line_, std::string("Error: Unexpected script, in ") + where);
            break;
        case Kind::other:
            add_error(current_line_, std::string("Warning: Unknown script, in ") + where);
            if (on)
                emit(text.substr(begin, after - begin));
            break;
        case Kind::for_loop: push_loop(body, on, after); break;
        case Kind::if_block: push_block(body, on); break;
        case Kind::end_for:
            // While a block is innermost, this end is reported and ignored, and the loop below it
            // stays open.
            if (frame == nullptr || !frame->loop) {
                add_error(current_line_, std::string("Error: Unexpected script, in ") + where);
                break;
            }
            ++frame->row;
            entered(current_table_).cursor = frame->row;
            // For 3 rows, row becomes 1 and 2 and jumps back, then 3 and closes, so the body ran
            // for rows 0, 1 and 2. A loop that is not live scans its body once, silently, to find
            // its end. The line count goes back along with the position.
            if (frame->on && frame->row < entered(frame->table).row_count) {
                pos = frame->body;
                current_line_ = frame->body_line;
            } else {
                pop();
            }
            break;
        case Kind::elsif:
        case Kind::else_branch:
        case Kind::end_if:
            if (frame == nullptr || frame->loop) {
                add_error(current_line_, std::string("Error: Unexpected script, in ") + where);
            } else if (kind == Kind::end_if) {
                pop();
            } else {
                // A branch opens only while none was taken; an #ELSIF's
                // condition is not even decided after that.
                const bool opens = !frame->taken && (kind == Kind::else_branch || condition(body));
                // For conditions false, true, true the branches are closed, open, closed. An else
                // branch also sets taken, so nothing after it can open.
                frame->on = opens;
                frame->taken = frame->taken || opens;
            }
            break;
        }
    }
}

std::string Vedov::trailer() const
{
    std::string t = "\n<!-- Generated by Vedov ";
    t += date_text_;
    t += ' ';
    t += time_text_;
    t += "\n  Templet source: " + source_;
    t += "\n  Tables: " + number_text(static_cast<long>(tables_.size()));
    for (const auto &[name, table] : tables_)
        t += "\n    Table " + name + "\t\t" + number_text(table.row_count) + " rows";
    t += "\n  Errors: " + number_text(static_cast<long>(errors_.size()));
    for (const auto &[line, message] : errors_)
        t += "\n    Line " + number_text(line + 1L) + "\t\t" + message;
    t += "\n-->";
    return t;
}

// The result tells only whether the file was written; template errors show in the trailer, not
// here.
bool Vedov::output(const std::string &path, int no_trailer, int mode)
{
    // The whole text first: the file appears only complete and only with
    // its final bits.
    std::string text;
    string_wiper wiper(text);
    parse(text);
    if (no_trailer == 0)
        append_wiping(text, trailer());
    // The mask keeps the permission, set-id and sticky bits and drops file type bits: 0100644
    // becomes 0644.
    return write_private_file(path, text, static_cast<mode_t>(mode) & 07777);
}

void Vedov::output_stdout(int no_trailer)
{
    std::string text;
    string_wiper wiper(text);
    parse(text);
    if (no_trailer == 0)
        append_wiping(text, trailer());
    // Written by length, so a zero byte in a value does not cut the output short.
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
}

std::string Vedov::output_string()
{
    // There is no string_wiper here: where text is itself the returned object, its destructor
    // would empty the result. Wiping the returned string is left to the caller.
    std::string text;
    parse(text);
    return text;
}

} // namespace utlib
