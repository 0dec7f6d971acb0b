// A small writer of SVG documents: elements with their attributes in order, every attribute value
// and every text escaped, so that any bytes given (a base name, a unit) make valid XML.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lido::plot::svg {

// Text for XML content and attribute values, valid UTF-8 whatever the bytes: the characters XML
// reserves escaped, bytes outside valid UTF-8 (and the non-characters U+FFFE and U+FFFF) shown as
// U+FFFD, and control characters, which XML does not allow, as "?".
std::string escaped(std::string_view text);

// Appends a drawing coordinate rounded to one decimal, without a trailing ".0"; a value beyond
// what a drawing holds (magnitude 1e15 or more, or not finite) is written clipped to +-1e15.
void appendCoordinate(std::string& out, double value);
std::string number(double value);

struct Attribute {
    std::string name;
    std::string value;  // as it is; the writer escapes it
};
using Attributes = std::vector<Attribute>;

// Appends elements to a string. Each call writes what it says and nothing more: the caller puts
// the line ends, so that the document's layout stays as it is meant to be read.
class Writer {
  public:
    explicit Writer(std::string& out) : out_(out) {}

    // "<tag name="value" ...>"
    Writer& open(std::string_view tag, const Attributes& attributes = {});
    // "</tag>"
    Writer& close(std::string_view tag);
    // "<tag name="value" .../>"
    Writer& leaf(std::string_view tag, const Attributes& attributes = {});
    // Text content, escaped.
    Writer& text(std::string_view content);
    // A line end.
    Writer& line();
    // "<tag ...>content</tag>", without a line end.
    Writer& enclose(std::string_view tag, const Attributes& attributes, std::string_view content);
    // "<tag ...>content</tag>" and a line end.
    void element(std::string_view tag, const Attributes& attributes, std::string_view content);
    // "<tag ...>content<title>title</title></tag>" and a line end: an element that a viewer names
    // under the pointer.
    void titled(std::string_view tag, const Attributes& attributes, std::string_view title,
                std::string_view content = {});
    // Markup written as it is: a document's declaration, or a document made elsewhere.
    Writer& raw(std::string_view markup);

    std::string& out() { return out_; }

  private:
    void attributes(const Attributes& list);

    std::string& out_;
};

// Attributes joined: `base` followed by `more`.
Attributes operator+(Attributes base, const Attributes& more);

}  // namespace lido::plot::svg
