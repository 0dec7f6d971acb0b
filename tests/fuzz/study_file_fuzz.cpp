// Fuzz target: the study file's reader on arbitrary text. It names files in a folder that does
// not exist, so every path it reaches is refused; the outcome is a study config or StudyError,
// and an error always names the study file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "study/error.h"
#include "study/study.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const lido::study::StudyConfig config =
            lido::study::parseStudy(text, "study.yaml", "/nonexistent-lido-fuzz");
        (void)config;
    } catch (const lido::study::StudyError& e) {
        if (e.file().empty()) {
            std::abort();
        }
    }
    return 0;
}
