// <base>_scheme.json: a small JSON writer and a reader for exactly its schema.
#include "output/scheme_file.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <variant>

namespace lido::output {

namespace {

// --- Writing ---

std::string number(double value) {
    // JSON has no infinity or NaN, so both become null. A source's open end is written this way
    // and read back through numberOrInfinity.
    if (!std::isfinite(value)) {
        return "null";
    }
    // to_chars gives the shortest text that reads back as the same double, so 0.1 stays "0.1" and
    // nothing is lost in a round trip. It takes at most 24 characters and adds no terminator,
    // hence the string built from the two pointers.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // char may be signed, which would make bytes of 128 and above negative and break both the
        // range test and the table index.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 32 || byte >= 127) {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Keeps leading zeros, so 255 gives fourteen zeros and then "ff"; parseHash insists on all 16
// digits.
std::string hex(std::uint64_t value) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the last digit backwards, taking the lowest four bits each time.
    for (int k = 15; k >= 0; --k) {
        text[static_cast<std::size_t>(k)] = kHex[value & 15];
        value >>= 4;
    }
    return text;
}

// Builds indented JSON text. The caller must pair open with close and call key or item before each
// value, as nothing here checks the order. One flag is enough for the commas at every depth: once
// an inner bracket closes, the enclosing one is known to hold at least that item.
class Writer {
  public:
    void open(char bracket) {
        text_ += bracket;
        ++depth_;
        first_ = true;
    }
    void close(char bracket) {
        --depth_;
        // An empty object or array closes on the same line, as in "[]".
        if (!first_) {
            newline();
        }
        text_ += bracket;
        first_ = false;
    }
    // Writes the separator, the line break and the name, but no value; raw or open must follow.
    void key(std::string_view name) {
        item();
        text_ += quoted(name) + ": ";
    }
    // Starts an element, with a comma unless it is the first since the bracket opened. Array
    // elements call it directly and object members through key.
    void item() {
        if (!first_) {
            text_ += ',';
        }
        newline();
        first_ = false;
    }
    void raw(const std::string& value) {
        text_ += value;
        first_ = false;
    }
    // Takes text that is already JSON and adds no quotes; strings go through text() instead.
    void field(std::string_view name, const std::string& value) {
        key(name);
        raw(value);
    }
    void field(std::string_view name, double value) { field(name, number(value)); }
    // Callers convert 32-bit values to std::int64_t first, because a plain int would fit this
    // overload and the double one equally well and the call would be ambiguous.
    void field(std::string_view name, std::int64_t value) { field(name, std::to_string(value)); }
    void text(std::string_view name, std::string_view value) { field(name, quoted(value)); }
    // An object opened as a value of a key: the next item goes inside it.
    void object(std::string_view name) {
        key(name);
        open('{');
    }
    std::string take() { return text_ + "\n"; }

  private:
    void newline() {
        text_ += '\n';
        text_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    }
    std::string text_;
    int depth_ = 0;
    bool first_ = true;
};

void writeEnd(Writer& w, std::string_view name, const model::EndCondition& end) {
    w.object(name);
    w.text("kind", model::endName(end.kind));
    // The rate is written only for the kind that uses it, which matches what readEnd asks for.
    if (end.kind == model::EndKind::Rate) {
        w.field("rate", end.rate);
    }
    w.close('}');
}

void writeBudget(Writer& w, const model::Budget& b) {
    w.object("budget");
    w.field("lowEnd", b.lowEnd);
    w.field("highEnd", b.highEnd);
    w.field("added", b.added);
    w.field("removed", b.removed);
    w.field("stored", b.stored);
    // Computed from the other figures and written for people and other tools; readRun does not
    // read it back.
    w.field("residual", b.residual());
    w.close('}');
}

// --- Reading: a JSON value tree with the line of each value ---

struct Value;
using Object = std::vector<std::pair<std::string, Value>>;
using Array = std::vector<Value>;
// Containers are held by shared pointer because a Value cannot contain itself directly. Copying a
// Value therefore shares its object or array instead of duplicating it.
struct Value {
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<Object>,
                 std::shared_ptr<Array>>
        data;
    // The line on which the value starts, which Reader quotes in its messages.
    int line = 1;
};

// A recursive-descent parser over one text, used once through document(). at_ is the next unread
// byte and line_ its line. The first error throws, so no partial tree gets out.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    Value document() {
        Value value = parse(0);
        skip();
        // Only white space may follow the top value; a second document or stray text is refused.
        if (at_ != text_.size()) {
            fail("text after the end of the document");
        }
        return value;
    }

  private:
    // Bounds the recursion of parse, so deeply nested input ends in an error and not in an
    // exhausted stack. The top value has depth 0.
    static constexpr int kMaxDepth = 32;

    [[noreturn]] void fail(const std::string& what) const {
        throw SchemeFileError("line " + std::to_string(line_) + ": " + what);
    }
    void skip() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            // Newlines are counted only here. That is enough, because string() refuses raw ones
            // and no other token can contain one.
            line_ += text_[at_] == '\n' ? 1 : 0;
            ++at_;
        }
    }
    // Skips white space first and consumes the character only on a match, so a failed attempt can
    // be followed by another test.
    bool take(char c) {
        skip();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) {
            fail(std::string("expected '") + c + "'");
        }
    }
    // Does not skip white space; parse has done so already. Near the end of the text substr
    // returns a shorter piece, which simply does not match.
    bool word(std::string_view w) {
        if (text_.substr(at_, w.size()) == w) {
            at_ += w.size();
            return true;
        }
        return false;
    }
    std::string string() {
        expect('"');
        std::string out;
        while (true) {
            // Tested before each read, so a text cut short ends in an error and not in a read past
            // the end.
            if (at_ >= text_.size()) {
                fail("a text without its closing quote");
            }
            const char c = text_[at_++];
            if (c == '"') {
                return out;
            }
            if (static_cast<unsigned char>(c) < 32) {
                fail("a control character inside a text");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) {
                fail("a text without its closing quote");
            }
            const char e = text_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    unsigned code = 0;
                    // Near the end of the text this can be shorter than four characters, which the
                    // size test below refuses.
                    const auto digits = text_.substr(at_, 4);
                    const auto [end, error] =
                        std::from_chars(digits.data(), digits.data() + digits.size(), code, 16);
                    if (digits.size() != 4 || error != std::errc() ||
                        end != digits.data() + digits.size() || code > 255) {
                        fail("an escape \\u outside 0000 to 00ff");
                    }
                    at_ += 4;
                    out += static_cast<char>(code);
                    break;
                }
                default:
                    fail("an unknown escape in a text");
            }
        }
    }
    Value parse(int depth) {
        if (depth > kMaxDepth) {
            fail("values nested too deep");
        }
        skip();
        Value value;
        // Taken after the white space is skipped, so it is the line of the value itself and not
        // that of the comma or colon before it.
        value.line = line_;
        if (at_ >= text_.size()) {
            fail("the document ends where a value is due");
        }
        const char c = text_[at_];
        if (c == '{') {
            ++at_;
            auto object = std::make_shared<Object>();
            // The empty object is handled first, so in the loop a member must follow each comma:
            // in {"a":1,} string() fails at the brace.
            if (!take('}')) {
                do {
                    skip();
                    std::string name = string();
                    expect(':');
                    // Members keep the document's order, and a repeated name is stored again
                    // rather than refused.
                    object->emplace_back(std::move(name), parse(depth + 1));
                } while (take(','));
                expect('}');
            }
            value.data = object;
        } else if (c == '[') {
            ++at_;
            auto array = std::make_shared<Array>();
            if (!take(']')) {
                do {
                    array->push_back(parse(depth + 1));
                } while (take(','));
                expect(']');
            }
            value.data = array;
        } else if (c == '"') {
            value.data = string();
        } else if (word("null")) {
            value.data = nullptr;
        } else if (word("true")) {
            value.data = true;
        } else if (word("false")) {
            value.data = false;
        } else {
            // Whatever is left must be a number. The run of characters a number may contain is cut
            // out first, and from_chars must then consume all of it, so "1-2" is refused. An empty
            // run means some other character, such as the bracket after a trailing comma in [1,].
            const std::size_t end = text_.find_first_not_of("0123456789+-.eE", at_);
            const std::string_view digits =
                text_.substr(at_, end == std::string_view::npos ? text_.size() - at_ : end - at_);
            double number = 0;
            const auto [stop, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (digits.empty() || error != std::errc() || stop != digits.data() + digits.size()) {
                fail("a value that is not JSON");
            }
            at_ += digits.size();
            value.data = number;
        }
        return value;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
};

// Typed access to the tree, each failure naming the key and the line.
class Reader {
  public:
    // Keeps a reference to the value, so the tree must outlive every Reader made from it. The path
    // grows with each step, as in $.runs[2].year, and serves only the messages.
    Reader(const Value& value, std::string path) : value_(value), path_(std::move(path)) {}

    [[noreturn]] void fail(const std::string& what) const {
        throw SchemeFileError("line " + std::to_string(value_.line) + ", " + path_ + ": " + what);
    }
    bool isNull() const { return std::holds_alternative<std::nullptr_t>(value_.data); }
    const Object& object() const {
        if (const auto* o = std::get_if<std::shared_ptr<Object>>(&value_.data)) {
            return **o;
        }
        fail("an object is expected");
    }
    const Array& array() const {
        if (const auto* a = std::get_if<std::shared_ptr<Array>>(&value_.data)) {
            return **a;
        }
        fail("an array is expected");
    }
    double number() const {
        if (const auto* d = std::get_if<double>(&value_.data)) {
            return *d;
        }
        fail("a number is expected");
    }
    bool boolean() const {
        if (const auto* b = std::get_if<bool>(&value_.data)) {
            return *b;
        }
        fail("true or false is expected");
    }
    // The counterpart of writing an infinite number as null.
    double numberOrInfinity() const { return isNull() ? HUGE_VAL : number(); }
    std::int64_t integer() const {
        const double d = number();
        // JSON numbers arrive as doubles, which hold every whole number only within this range.
        // NaN fails the negated range test, and a fraction such as 2.5 fails the comparison with
        // its truncation.
        if (!(d >= -9.007199254740992e15 && d <= 9.007199254740992e15) || std::trunc(d) != d) {
            fail("a whole number is expected");
        }
        return static_cast<std::int64_t>(d);
    }
    std::int32_t integer32() const {
        const std::int64_t i = integer();
        if (i < INT32_MIN || i > INT32_MAX) {
            fail("a whole number of 32 bits is expected");
        }
        return static_cast<std::int32_t>(i);
    }
    const std::string& text() const {
        if (const auto* s = std::get_if<std::string>(&value_.data)) {
            return *s;
        }
        fail("a text is expected");
    }
    // A missing key gives no value, while a value that is not an object is an error. If a key is
    // repeated, the first one wins.
    std::optional<Reader> find(std::string_view name) const {
        for (const auto& [key, value] : object()) {
            if (key == name) {
                return Reader(value, path_ + "." + std::string(name));
            }
        }
        return std::nullopt;
    }
    Reader operator[](std::string_view name) const {
        auto found = find(name);
        if (!found) {
            // Reports the line of the enclosing object, as the missing key has none.
            fail("the key \"" + std::string(name) + "\" is missing");
        }
        return *found;
    }
    // The index is not checked, so callers must keep k below array().size().
    Reader at(std::size_t k) const {
        return Reader(array()[k], path_ + "[" + std::to_string(k) + "]");
    }

  private:
    const Value& value_;
    std::string path_;
};

model::EndCondition readEnd(const Reader& r) {
    model::EndCondition end;
    // The reference stays valid after the temporary Reader is gone, because the string lives in
    // the tree.
    const std::string& kind = r["kind"].text();
    if (kind == "closed") {
        end.kind = model::EndKind::Closed;
    } else if (kind == "open") {
        end.kind = model::EndKind::Open;
    } else if (kind == "rate") {
        end.kind = model::EndKind::Rate;
        end.rate = r["rate"].number();
    } else {
        // Looks the key up again so that the message carries its own line and path.
        r["kind"].fail("an end is closed, open or rate");
    }
    return end;
}

// A missing key and a null both mean "not given". schemeJson writes null for an absent bypass or
// length.
std::optional<double> optionalNumber(const Reader& r, std::string_view name) {
    const auto found = r.find(name);
    if (!found || found->isNull()) {
        return std::nullopt;
    }
    return found->number();
}

// Exactly 16 digits are required, which just fill 64 bits, so the value cannot overflow. Digits of
// either case are accepted.
std::uint64_t parseHash(const Reader& r) {
    const std::string& text = r.text();
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.size() != 16 || error != std::errc() || end != text.data() + text.size()) {
        r.fail("a hash of 16 hexadecimal digits is expected");
    }
    return value;
}

}  // namespace

std::string schemeFileName(std::string_view base) {
    return std::string(base) + "_scheme.json";
}

std::uint64_t scriptHash(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    // The byte is mixed in before the multiplication; the other order would be a different hash
    // and would not match files already written. The unsigned cast gives the same result whether
    // or not char is signed, and the multiplication wraps modulo 2^64 as intended.
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Writes the keys in a fixed order, so equal descriptions give equal text. Each key that the
// reader demands must be written here, and a change to either side calls for the same change in
// the other.
std::string schemeJson(const SchemeDescription& d) {
    Writer w;
    w.open('{');
    w.text("format", "lido-scheme");
    w.field("version", std::int64_t{kSchemeFileVersion});
    w.text("scheme", model::schemeName(d.scheme.kind));
    w.text("base", d.base);
    w.field("pointCount", std::int64_t{d.pointCount});
    // The classic scheme has no options object, and the reader asks for one only under the
    // face-centred scheme.
    if (d.scheme.kind == model::SchemeKind::FaceCentred) {
        const model::FaceCentredOptions& o = d.scheme.faceCentred;
        w.object("options");
        w.object("stretch");
        w.field("first", std::int64_t{o.first});
        w.field("last", std::int64_t{o.last});
        w.close('}');
        writeEnd(w, "lowEnd", o.low);
        writeEnd(w, "highEnd", o.high);
        w.object("law");
        w.text("name", model::lawName(o.law.kind));
        w.field("coefficient", o.law.coefficient);
        // The lido law needs only its coefficient, so the physical quantities are left out.
        if (o.law.kind == model::LawKind::Cerc) {
            w.field("breakerIndex", o.law.breakerIndex);
            w.field("waterDensity", o.law.waterDensity);
            w.field("sandDensity", o.law.sandDensity);
            w.field("porosity", o.law.porosity);
            w.field("gravity", o.law.gravity);
        }
        w.close('}');
        w.field("profileShape", o.profileShape);
        w.key("structures");
        w.open('[');
        for (const model::Structure& s : o.structures) {
            w.item();
            w.open('{');
            w.text("kind", model::structureName(s.kind));
            w.field("face", std::int64_t{s.face});
            // number() and the literal both become strings here, so null is written without
            // quotes.
            w.field("bypass", s.bypass ? number(*s.bypass) : "null");
            w.field("length", s.length ? number(*s.length) : "null");
            w.field("permeability", s.permeability);
            w.close('}');
        }
        w.close(']');
        w.key("sources");
        w.open('[');
        for (const model::Source& s : o.sources) {
            w.item();
            w.open('{');
            w.text("name", s.name);
            w.field("first", std::int64_t{s.first});
            w.field("last", std::int64_t{s.last});
            w.field("rate", s.rate);
            w.field("start", s.start);
            // An infinite end, a source that never stops, becomes null.
            w.field("end", s.end);
            w.close('}');
        }
        w.close(']');
        w.close('}');
    }
    w.key("runs");
    w.open('[');
    for (const SchemeRun& run : d.runs) {
        w.item();
        w.open('{');
        w.field("year", std::int64_t{run.year});
        w.field("file", std::int64_t{run.file});
        w.text("script", run.script);
        w.field("scriptSize", run.scriptSize ? std::to_string(*run.scriptSize) : "null");
        // Written as quoted hexadecimal because a JSON number would be read back through a double,
        // which cannot hold all 64-bit values exactly.
        w.field("scriptHash", run.scriptHash ? quoted(hex(*run.scriptHash)) : "null");
        const model::RunFacts& f = run.facts;
        w.field("finished", f.finished ? "true" : "false");
        w.field("steps", f.steps);
        w.field("subSteps", f.subSteps);
        w.field("largestSubSteps", f.largestSubSteps);
        w.field("stabilityNumber", f.stabilityNumber);
        w.field("worstPoint", std::int64_t{f.worstPoint});
        w.field("startTime", f.startTime);
        w.field("duration", f.duration);
        w.field("pointsWithoutRows", std::int64_t{f.pointsWithoutRows});
        writeBudget(w, f.budget);
        w.close('}');
    }
    w.close(']');
    w.close('}');
    return w.take();
}

namespace {

// The face-centred scheme's options, which must hold for the session's points.
model::FaceCentredOptions readFaceCentredOptions(const Reader& o, std::int32_t pointCount) {
    model::FaceCentredOptions f;
    f.first = o["stretch"]["first"].integer32();
    f.last = o["stretch"]["last"].integer32();
    f.low = readEnd(o["lowEnd"]);
    f.high = readEnd(o["highEnd"]);
    // law refers into the tree held by readSchemeJson and not to a temporary, so it can be kept
    // through the lines below.
    const Reader law = o["law"];
    const std::string& name = law["name"].text();
    if (name == "cerc") {
        // Sets the kind and coefficient, after which the five physical quantities replace the
        // defaults. All five keys must be present.
        f.law = model::TransportLaw::cerc(law["coefficient"].number());
        f.law.breakerIndex = law["breakerIndex"].number();
        f.law.waterDensity = law["waterDensity"].number();
        f.law.sandDensity = law["sandDensity"].number();
        f.law.porosity = law["porosity"].number();
        f.law.gravity = law["gravity"].number();
    } else if (name == "lido") {
        f.law = model::TransportLaw::lido(law["coefficient"].number());
    } else {
        law["name"].fail("the law is lido or cerc");
    }
    f.profileShape = o["profileShape"].number();
    const Reader structures = o["structures"];
    for (std::size_t k = 0; k < structures.array().size(); ++k) {
        const Reader s = structures.at(k);
        model::Structure structure;
        const std::string& type = s["kind"].text();
        // Checked before the conversion below, which would otherwise turn any unknown word into a
        // groyne.
        if (type != "groyne" && type != "jetty") {
            s["kind"].fail("a structure is a groyne or a jetty");
        }
        structure.kind =
            type == "jetty" ? model::StructureKind::Jetty : model::StructureKind::Groyne;
        structure.face = s["face"].integer32();
        structure.bypass = optionalNumber(s, "bypass");
        structure.length = optionalNumber(s, "length");
        structure.permeability = s["permeability"].number();
        f.structures.push_back(structure);
    }
    const Reader sources = o["sources"];
    for (std::size_t k = 0; k < sources.array().size(); ++k) {
        const Reader s = sources.at(k);
        model::Source source;
        source.name = s["name"].text();
        source.first = s["first"].integer32();
        source.last = s["last"].integer32();
        source.rate = s["rate"].number();
        source.start = s["start"].number();
        source.end = s["end"].numberOrInfinity();
        f.sources.push_back(source);
    }
    // The single values were read by type only; their ranges and how they fit together are judged
    // here, once everything is filled in. The failure is rethrown with the line of the options
    // object, so callers see one kind of error.
    try {
        model::checkOptions(f, pointCount);
    } catch (const model::OptionError& error) {
        o.fail(std::string("the options do not hold: ") + error.what());
    }
    return f;
}

// One run: its year, file and script, and what the scheme reported of it.
SchemeRun readRun(const Reader& run) {
    SchemeRun out;
    out.year = run["year"].integer32();
    out.file = run["file"].integer32();
    out.script = run["script"].text();
    // The key must be present even when the size is unknown; null then leaves the optional empty.
    // The same holds for the hash.
    if (!run["scriptSize"].isNull()) {
        const std::int64_t size = run["scriptSize"].integer();
        // Tested before the conversion to unsigned, which would turn -1 into a huge size.
        if (size < 0) {
            run["scriptSize"].fail("a size of 0 or more is expected");
        }
        out.scriptSize = static_cast<std::uint64_t>(size);
    }
    if (!run["scriptHash"].isNull()) {
        out.scriptHash = parseHash(run["scriptHash"]);
    }
    model::RunFacts& f = out.facts;
    f.finished = run["finished"].boolean();
    f.steps = run["steps"].integer();
    f.subSteps = run["subSteps"].integer();
    f.largestSubSteps = run["largestSubSteps"].integer();
    f.stabilityNumber = run["stabilityNumber"].number();
    f.worstPoint = run["worstPoint"].integer32();
    f.startTime = run["startTime"].number();
    f.duration = run["duration"].number();
    f.pointsWithoutRows = run["pointsWithoutRows"].integer32();
    const Reader b = run["budget"];
    f.budget.lowEnd = b["lowEnd"].number();
    f.budget.highEnd = b["highEnd"].number();
    f.budget.added = b["added"].number();
    f.budget.removed = b["removed"].number();
    f.budget.stored = b["stored"].number();
    return out;
}

}  // namespace

SchemeDescription readSchemeJson(std::string_view bytes) {
    // The tree needs a name of its own because the Readers below only refer to it; it must live
    // until the description is complete.
    const Value root = Parser(bytes).document();
    const Reader r(root, "$");
    // Format and version come first, so a foreign file or another version is reported as such and
    // not as a missing key further down.
    if (r["format"].text() != "lido-scheme") {
        r["format"].fail("not a lido scheme description");
    }
    if (r["version"].integer() != kSchemeFileVersion) {
        r["version"].fail("version " + std::to_string(kSchemeFileVersion) + " is expected");
    }
    SchemeDescription d;
    const auto kind = model::schemeFromName(r["scheme"].text());
    if (!kind) {
        r["scheme"].fail("the scheme is classic or face-centred");
    }
    d.scheme.kind = *kind;
    d.base = r["base"].text();
    // Must be read before the options, which are checked against this number of points.
    d.pointCount = r["pointCount"].integer32();
    if (*kind == model::SchemeKind::FaceCentred) {
        d.scheme.faceCentred = readFaceCentredOptions(r["options"], d.pointCount);
    }
    const Reader runs = r["runs"];
    for (std::size_t k = 0; k < runs.array().size(); ++k) {
        d.runs.push_back(readRun(runs.at(k)));
    }
    return d;
}

// Reports an unreadable file or a bad description in the result instead of throwing. A failed read
// sets error and problem, a bad description sets problem alone and leaves error at 0, so callers
// should test description and not error to learn whether there is one.
SchemeFileRead readSchemeFile(io::Folder& folder, const std::string& name) {
    SchemeFileRead read;
    const io::WholeFile file = io::readWhole(folder, name);
    if (file.error != 0) {
        read.error = file.error;
        read.problem = std::strerror(file.error);
        return read;
    }
    try {
        // Assigned only when the whole description has been read, so a failure leaves it empty and
        // never half filled.
        read.description = readSchemeJson(file.bytes);
    } catch (const SchemeFileError& error) {
        read.problem = error.what();
    } catch (const model::OptionError& error) {
        read.problem = error.what();
    }
    return read;
}

}  // namespace lido::output
