// Free-form reads: values separated by blanks, commas or line ends, with null values, repeat
// counts, quoted and parenthesised values and the slash that ends a read.
#include <algorithm>
#include <type_traits>

#include "records/reader.h"
#include "values.h"

namespace lido::records {

namespace {

// What ended a value; it decides whether a comma that follows gives a null value.
enum class Separator { Blank, Comma, Slash, LineEnd, EndOfInput };

enum class ValueKind { Null, Plain, Quoted, Parenthesised };

// One value of a read, with the number of destinations it stands for.
struct Item {
    std::uint32_t copies;  // 0 for a slash standing on its own
    ValueKind kind;
    Separator separator;
};

// Splits a read's input into items. The value text is kept here and never exceeds the limit.
class Scanner {
  public:
    explicit Scanner(InputSource& source) : source_(source) {}

    void read(std::span<const Destination> destinations);

  private:
    static constexpr int kLineEnd = InputSource::kLineEnd;
    static constexpr int kEndOfInput = InputSource::kEndOfInput;

    [[noreturn]] void fail(Error error) const { source_.fail(error); }
    Item nextItem();
    void store(const Destination& destination, ValueKind kind) const;
    void append(int c);
    Separator scanQuoted(int quote);
    Separator scanParenthesised();
    std::uint32_t repeatCount() const;
    std::string_view text() const { return {text_, length_}; }

    static bool endsPlainValue(int c) {
        return c == ' ' || c == '\t' || c == ',' || c == '/' || c < 0;
    }
    // The separator of a plain value, or the character right after a closing quote or ")":
    // whatever it is, it is consumed, and anything that is not a comma, a slash or a line end
    // acts as a blank.
    static Separator separatorOf(int c) {
        switch (c) {
            case ',':
                return Separator::Comma;
            case '/':
                return Separator::Slash;
            case kLineEnd:
                return Separator::LineEnd;
            case kEndOfInput:
                return Separator::EndOfInput;
            default:
                return Separator::Blank;
        }
    }

    InputSource& source_;
    bool afterComma_ = true;  // a comma now gives a null value
    std::size_t length_ = 0;
    char text_[detail::kValueLimit];
};

void Scanner::append(int c) {
    if (length_ == detail::kValueLimit) {
        fail(Error::ValueTooLong);
    }
    text_[length_++] = static_cast<char>(c);
}

Separator Scanner::scanQuoted(int quote) {
    // A line end inside the quotes adds nothing and costs the next line its first character.
    bool dropNext = false;
    while (true) {
        const int c = source_.next();
        if (c == kEndOfInput) {
            fail(Error::EndOfInput);
        }
        if (c == kLineEnd) {
            source_.lineDone();
            dropNext = true;
            continue;
        }
        if (dropNext) {
            dropNext = false;
            continue;
        }
        if (c == quote) {
            const int after = source_.next();
            if (after != quote) {
                return separatorOf(after);
            }
        }
        append(c);
    }
}

Separator Scanner::scanParenthesised() {
    while (true) {
        const int c = source_.next();
        if (c == kEndOfInput) {
            fail(Error::EndOfInput);
        }
        if (c == kLineEnd) {
            source_.lineDone();
        } else if (c == ')') {
            return separatorOf(source_.next());
        } else if (c != ' ' && c != '\t') {
            append(c);
        }
    }
}

std::uint32_t Scanner::repeatCount() const {
    std::int32_t count = 0;
    if (const auto error = detail::parseInteger(text(), count)) {
        fail(*error);
    }
    if (count <= 0) {
        fail(Error::BadRepeatCount);
    }
    return static_cast<std::uint32_t>(count);
}

Item Scanner::nextItem() {
    length_ = 0;
    int c;
    while (true) {
        c = source_.next();
        if (c == ' ' || c == '\t') {
            continue;
        }
        if (c == kLineEnd) {
            // No value has started: the line end is passed over and changes nothing.
            source_.lineDone();
            continue;
        }
        if (c == kEndOfInput) {
            fail(Error::EndOfInput);
        }
        if (c == ',') {
            if (afterComma_) {
                source_.markValueStart();
                return {1, ValueKind::Null, Separator::Comma};
            }
            // The comma completes the separator of the value before it.
            afterComma_ = true;
            continue;
        }
        if (c == '/') {
            return {0, ValueKind::Null, Separator::Slash};
        }
        break;
    }
    source_.markValueStart();

    Item item{1, ValueKind::Plain, Separator::Blank};
    if (c == '\'' || c == '"') {
        item.separator = scanQuoted(c);
        item.kind = length_ == 0 ? ValueKind::Null : ValueKind::Quoted;
    } else if (c == '(') {
        item.separator = scanParenthesised();
        item.kind = ValueKind::Parenthesised;
    } else {
        // A plain value; the characters before its first asterisk are a repeat count.
        bool counted = false;
        while (true) {
            if (c == '*') {
                if (counted) {
                    fail(Error::SecondRepeatCount);
                }
                counted = true;
                item.copies = repeatCount();
                length_ = 0;
                c = source_.next();
                if (endsPlainValue(c)) {
                    item.kind = ValueKind::Null;
                    item.separator = separatorOf(c);
                    break;
                }
                if (c == '\'' || c == '"') {
                    item.separator = scanQuoted(c);
                    item.kind = length_ == 0 ? ValueKind::Null : ValueKind::Quoted;
                    break;
                }
                if (c == '(') {
                    item.separator = scanParenthesised();
                    item.kind = ValueKind::Parenthesised;
                    break;
                }
                continue;
            }
            append(c);
            c = source_.next();
            if (endsPlainValue(c)) {
                item.separator = separatorOf(c);
                break;
            }
        }
    }
    afterComma_ = item.separator == Separator::Comma;
    return item;
}

void Scanner::store(const Destination& destination, ValueKind kind) const {
    std::visit(
        [&](auto target) {
            using Target = decltype(target);
            if constexpr (std::is_same_v<Target, std::span<char>>) {
                const std::size_t used = std::min(length_, target.size());
                const auto rest = std::copy_n(text_, used, target.begin());
                std::fill(rest, target.end(), ' ');
            } else {
                if (kind != ValueKind::Plain) {
                    fail(Error::QuotedNumber);
                }
                auto value = *target;
                std::optional<Error> error;
                if constexpr (std::is_same_v<Target, std::int32_t*>) {
                    error = detail::parseInteger(text(), value);
                } else {
                    error = detail::parseReal(text(), value);
                }
                if (error) {
                    fail(*error);
                }
                *target = value;
            }
        },
        destination.target());
}

void Scanner::read(std::span<const Destination> destinations) {
    std::size_t filled = 0;
    bool lineFinished = false;
    while (filled < destinations.size()) {
        const Item item = nextItem();
        lineFinished =
            item.separator == Separator::LineEnd || item.separator == Separator::EndOfInput;
        // Copies beyond the last destination are dropped.
        const std::size_t copies = std::min<std::size_t>(item.copies, destinations.size() - filled);
        if (item.kind != ValueKind::Null) {
            if (ReadObserver* observer = source_.observer()) {
                observer->valueRead(source_, source_.lineNumber(), source_.valueColumn(), text());
            }
            for (std::size_t k = 0; k < copies; ++k) {
                store(destinations[filled + k], item.kind);
            }
        }
        filled += copies;
        if (item.separator == Separator::LineEnd) {
            // Only now, with the value stored, has the typed line been used without error.
            source_.lineDone();
        }
        if (item.separator == Separator::Slash) {
            break;
        }
    }
    // The next read starts on a new line.
    if (!lineFinished) {
        source_.skipRestOfLine();
        source_.lineDone();
    }
}

}  // namespace

void read(InputSource& source, std::span<const Destination> destinations) {
    if (ReadObserver* observer = source.observer()) {
        observer->readStarting(source);
    }
    Scanner(source).read(destinations);
}

}  // namespace lido::records
