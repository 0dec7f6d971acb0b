// Free-form record reader: placeholder until the reader lands.
#include <stdexcept>

#include "records/records.h"

namespace lido::records {
InputSource::InputSource(int fd, SourceKind kind, std::string displayName)
    : fd_(fd), kind_(kind), displayName_(std::move(displayName)) {}
InputSource::InputSource(std::string_view bytes, std::string displayName)
    : kind_(SourceKind::Memory), displayName_(std::move(displayName)), memory_(bytes) {}
InputSource::~InputSource() = default;
std::string InputSource::readLine() {
    throw std::logic_error("reader not built yet");
}
bool InputSource::refill() {
    return false;
}
void read(InputSource&, std::span<const Destination>) {
    throw std::logic_error("reader not built yet");
}
InputSource& keyboard() {
    static InputSource source(0, SourceKind::File, "CON");
    return source;
}
void setCommandLineNames(int, const char* const*) {}
std::string resolveFileName(std::string_view, int) {
    throw std::logic_error("reader not built yet");
}
InputFile::InputFile(int, std::string_view) {
    throw std::logic_error("reader not built yet");
}
InputFile::~InputFile() = default;
void InputFile::close() {}
}  // namespace lido::records
