// Fixed-field writer: placeholder until the writer lands.
#include <stdexcept>

#include "records/records.h"

namespace lido::records {
RecordFile::~RecordFile() = default;
void RecordFile::closeAfterError() noexcept {}
void writeRecord(RecordFile&, LineLayout, std::span<const FieldValue>, std::span<const int>) {
    throw std::logic_error("writer not built yet");
}
void closeFile(RecordFile&) {
    throw std::logic_error("writer not built yet");
}
}  // namespace lido::records
